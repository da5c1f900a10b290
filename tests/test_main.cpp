#include "platform/Runtime.h"
#include "widgets/ApplicationGui.h"

#include <QDir>
#include <QFont>
#include <gtest/gtest.h>

// Widget tests need the program's application object; offscreen so the suite runs without a
// display. TABULIX_TEST_FONT names the windows' default font family (ctest sets it together with
// the fixed font set of tests/fonts), so a window's test is about a known font.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    tabulix::platform::PrepareRuntime();
    tabulix::widgets::TApplication app(argc, argv);
    if (const QString family = qEnvironmentVariable("TABULIX_TEST_FONT"); !family.isEmpty()) {
        QFont font = QApplication::font();
        font.setFamilies({family});
        QApplication::setFont(font);
    }
#ifdef Q_OS_WIN
    // Programs the tests copy into temporary folders (the runner, the stand-in) find the
    // DLLs they need beside the test program, as the installed ones find theirs beside them.
    qputenv("PATH", QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toLocal8Bit() +
                        ';' + qgetenv("PATH"));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
