// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Prompts for tests: records every message box and save dialog in the order they
// appeared, answers save dialogs from a queue that the test fills, and can run a check
// of the test's while a box is "open".

#include "platform/ui/UserPrompts.h"

#include <deque>
#include <functional>
#include <ostream>
#include <variant>
#include <vector>

namespace ui {

struct ShownMessage {
    QString text;
    QString caption;
    MessageIcon icon;
    QString detail;
    friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

// Failing tests print the box, not its bytes.
inline void PrintTo(const ShownMessage& message, std::ostream* os) {
    *os << "{\"" << message.text.toStdString() << "\", \"" << message.caption.toStdString()
        << "\", icon " << static_cast<int>(message.icon) << ", \"" << message.detail.toStdString()
        << "\"}";
}

struct AskedQuestion {
    QString text;
    QString caption;
    friend bool operator==(const AskedQuestion&, const AskedQuestion&) = default;
};

struct AskedSavePath {
    SaveFileSettings settings;
    friend bool operator==(const AskedSavePath&, const AskedSavePath&) = default;
};

using Prompt = std::variant<ShownMessage, AskedQuestion, AskedSavePath>;

class ScriptedUserPrompts final : public UserPrompts {
public:
    void ShowMessage(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon,
                     const QString& detail) override;
    // Answers with the first queued answer, or No when none is left.
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) override;
    // Answers with the first queued answer, or cancels when none is left.
    std::optional<QString> AskSavePath(QWidget* owner, const SaveFileSettings& settings) override;

    void QueueAnswer(bool bYes) { m_yesNoAnswers.push_back(bYes); }
    // The next save dialog chooses path.
    void QueueSavePath(const QString& path) { m_saveAnswers.push_back({true, path}); }
    // The next save dialog is cancelled.
    void QueueSaveCancel() { m_saveAnswers.push_back({false, {}}); }

    // Runs, with the box's content, while each message box is shown.
    void OnMessage(std::function<void(const ShownMessage&)> check) {
        m_onMessage = std::move(check);
    }

    // Runs, with the question, while each Yes/No question is shown.
    void OnQuestion(std::function<void(const AskedQuestion&)> check) {
        m_onQuestion = std::move(check);
    }

    const std::vector<Prompt>& Prompts() const { return m_prompts; }
    std::vector<ShownMessage> Messages() const;
    std::vector<AskedQuestion> Questions() const;
    void Clear() { m_prompts.clear(); }

private:
    std::vector<Prompt> m_prompts;
    struct SaveAnswer {
        bool bChosen;
        QString path;
    };
    std::deque<SaveAnswer> m_saveAnswers;
    std::deque<bool> m_yesNoAnswers;
    std::function<void(const ShownMessage&)> m_onMessage;
    std::function<void(const AskedQuestion&)> m_onQuestion;
};

}  // namespace ui
