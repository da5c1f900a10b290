#pragma once

#include "platform/MessageBoxes.h"

#include <QQueue>
#include <QStringList>

namespace tabulix::test {

// Installs itself as the message presenter for its lifetime: records every box as
// "caption|text" and answers questions from a queue (No when it is empty).
class RecordingPresenter final : public platform::MessagePresenter {
public:
    RecordingPresenter() { platform::SetMessagePresenter(this); }
    ~RecordingPresenter() override { platform::SetMessagePresenter(nullptr); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    void answer(bool yes) { fAnswers.enqueue(yes); }
    const QStringList& boxes() const { return fBoxes; }

    bool askYesNo(const QString& caption, const QString& text) override {
        fBoxes.append(caption + QLatin1Char('|') + text);
        return !fAnswers.isEmpty() && fAnswers.dequeue();
    }
    void showError(const QString& caption, const QString& text) override {
        fBoxes.append(caption + QLatin1Char('|') + text);
    }
    void showPlain(const QString& text) override { fBoxes.append(QLatin1Char('|') + text); }

private:
    QQueue<bool> fAnswers;
    QStringList fBoxes;
};

} // namespace tabulix::test
