#pragma once

#include "platform/MessageBoxes.h"

#include <QQueue>
#include <QStringList>

namespace tabulix::test {

// Installed for the lifetime of a test: records every box as "caption|text" instead of
// showing it, and answers each question from the queue filled by answer(), or with
// fAnswer once the queue is empty.
class RecordingPresenter final : public platform::MessagePresenter {
public:
    RecordingPresenter() { platform::SetMessagePresenter(this); }
    ~RecordingPresenter() override { platform::SetMessagePresenter(nullptr); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    // The answer to the next question not yet answered.
    void answer(bool yes) { fAnswers.enqueue(yes); }
    const QStringList& boxes() const { return fShown; }

    bool askYesNo(const QString& caption, const QString& text) override {
        fShown.append(caption + u'|' + text);
        return fAnswers.isEmpty() ? fAnswer : fAnswers.dequeue();
    }
    void showError(const QString& caption, const QString& text) override {
        fShown.append(caption + u'|' + text);
    }
    void showPlain(const QString& text) override { fShown.append(u'|' + text); }

    QStringList fShown;
    bool fAnswer = false;

private:
    QQueue<bool> fAnswers;
};

} // namespace tabulix::test
