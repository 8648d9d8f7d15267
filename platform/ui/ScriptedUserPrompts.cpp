#include "platform/ui/ScriptedUserPrompts.h"

namespace ui {

void ScriptedUserPrompts::ShowMessage(QWidget* /*owner*/, const QString& text,
                                      const QString& caption, MessageIcon icon,
                                      const QString& detail) {
    const ShownMessage message{text, caption, icon, detail};
    m_prompts.emplace_back(message);
    if (m_onMessage) {
        m_onMessage(message);
    }
}

bool ScriptedUserPrompts::AskYesNo(QWidget* /*owner*/, const QString& text,
                                   const QString& caption) {
    const AskedQuestion question{text, caption};
    m_prompts.emplace_back(question);
    if (m_onQuestion) {
        m_onQuestion(question);
    }
    if (m_yesNoAnswers.empty()) {
        return false;
    }
    const bool bYes = m_yesNoAnswers.front();
    m_yesNoAnswers.pop_front();
    return bYes;
}

std::optional<QString> ScriptedUserPrompts::AskSavePath(QWidget* /*owner*/,
                                                        const SaveFileSettings& settings) {
    m_prompts.emplace_back(AskedSavePath{settings});
    if (m_saveAnswers.empty()) {
        return std::nullopt;
    }
    const SaveAnswer answer = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    if (!answer.bChosen) {
        return std::nullopt;
    }
    return answer.path;
}

std::vector<ShownMessage> ScriptedUserPrompts::Messages() const {
    std::vector<ShownMessage> messages;
    for (const Prompt& prompt : m_prompts) {
        if (const auto* message = std::get_if<ShownMessage>(&prompt)) {
            messages.push_back(*message);
        }
    }
    return messages;
}

std::vector<AskedQuestion> ScriptedUserPrompts::Questions() const {
    std::vector<AskedQuestion> questions;
    for (const Prompt& prompt : m_prompts) {
        if (const auto* question = std::get_if<AskedQuestion>(&prompt)) {
            questions.push_back(*question);
        }
    }
    return questions;
}

}  // namespace ui
