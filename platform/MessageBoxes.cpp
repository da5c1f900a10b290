/*
 * Keeps one process-wide pointer to the presenter that was set and falls back to a stderr
 * presenter while it is null. CurrentMessagePresenter reads the pointer at each call, so a
 * presenter set or cleared later applies to every later message.
 */
#include "platform/MessageBoxes.h"

#include <cstdio>

namespace tabulix::platform {
namespace {

class StderrPresenter final : public MessagePresenter {
public:
    bool askYesNo(const QString& caption, const QString& text) override {
        print(caption, text);
        return false;
    }
    void showError(const QString& caption, const QString& text) override { print(caption, text); }
    void showPlain(const QString& text) override { print(QString(), text); }

private:
    // A caption, when present, comes before the text as "caption: text". showPlain passes an empty
    // caption, so only the text is printed, one UTF-8 line per message.
    static void print(const QString& caption, const QString& text) {
        const QByteArray line =
            (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
    }
};

StderrPresenter gStderrPresenter;
MessagePresenter* gPresenter = nullptr;

} // namespace

void SetMessagePresenter(MessagePresenter* presenter) {
    gPresenter = presenter;
}

MessagePresenter& CurrentMessagePresenter() {
    return gPresenter ? *gPresenter : static_cast<MessagePresenter&>(gStderrPresenter);
}

} // namespace tabulix::platform
