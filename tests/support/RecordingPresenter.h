#pragma once

#include "platform/MessageBoxes.h"

#include <QStringList>

namespace tabulix::test {

// Installed for the lifetime of a test: records every box as "caption|text" instead of
// showing it, and answers every question with fAnswer.
class RecordingPresenter final : public platform::MessagePresenter {
public:
    RecordingPresenter() { platform::SetMessagePresenter(this); }
    ~RecordingPresenter() override { platform::SetMessagePresenter(nullptr); }

    bool askYesNo(const QString& caption, const QString& text) override {
        fShown.append(caption + u'|' + text);
        return fAnswer;
    }
    void showError(const QString& caption, const QString& text) override {
        fShown.append(caption + u'|' + text);
    }
    void showPlain(const QString& text) override { fShown.append(u'|' + text); }

    QStringList fShown;
    bool fAnswer = false;
};

} // namespace tabulix::test
