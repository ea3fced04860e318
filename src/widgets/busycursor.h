#pragma once

// A nesting busy cursor: every On is counted, and the normal cursor comes back only when each
// has been matched by an Off. It works through the application's override cursor and holds at
// most one entry on that stack, so it never disturbs cursors that others set.
class THourglass {
public:
    THourglass() = default;
    ~THourglass();
    THourglass(const THourglass &) = delete;
    THourglass &operator=(const THourglass &) = delete;

    void On();
    void Off();
    void ForceOff();

    int Count = 0; // On calls not yet matched by Off

    // The program's one shared instance; its busy cursor is given back when the program ends.
    static THourglass &shared();

private:
    void showBusy();
    void showNormal();
    bool m_overriding = false;
};
