// GoogleTest entry for the unit tests: an offscreen QApplication (rich-text documents need
// fonts) and a fresh HOME with its XDG folders, so no test touches the real home.
#include "richtext/rtf/symbolfonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillory-unit-XXXXXX"));
    for (const auto &[variable, folder] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/config"},
                                           {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/cache"},
                                           {"XDG_RUNTIME_DIR", "/runtime"}}) {
        const QString path = home.path() + QLatin1String(folder);
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    }
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QApplication app(argc, argv);
    // What a symbol font's text reads as must not hang on this machine's fonts: as where they
    // are missing (their Unicode equivalents), unless a test says otherwise.
    rtf::pretendSymbolFontsInstalled(0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
