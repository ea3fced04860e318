#pragma once

#include <QObject>
#include <QString>

class TFindDialog;
class TRichEdit;

// Searching a note for the find dialog's text: from the dialog's Find Next button in the
// current pane, and with F3 in the pane that has the focus. Searches run forwards from just
// behind the selection, or from the top of the note when nothing is selected.
class NoteFinder : public QObject {
    Q_OBJECT
public:
    explicit NoteFinder(TFindDialog &dialog, QObject *parent = nullptr);

    // The text of the last search from the dialog, or of the last successful F3; emptied by
    // an F3 that found nothing. F3 works only while it is not empty.
    QString LastFindText;

    // Where a search in the pane starts: just behind the selection, else the top.
    static int searchStart(const TRichEdit &pane);

    // Find Next from the dialog in the given pane (nothing without a pane). When nothing is
    // found, asks whether to search again from the top.
    void FindDialog1Find(TRichEdit *pane);

    // F3 in a pane: the next match of the dialog's text there, or a notice that there is none.
    void FindNextInNote(TRichEdit &pane);

private:
    int search(const TRichEdit &pane) const;

    TFindDialog &m_dialog;
};
