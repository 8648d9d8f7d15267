// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/ScriptedUserPrompts.h"

namespace ui {
namespace {

// The prompts of one kind, in the order they appeared.
template <class Kind>
std::vector<Kind> PromptsOf(const std::vector<Prompt>& prompts) {
    // The matches are copied, so the result stays valid after Clear or further prompts.
    std::vector<Kind> found;
    for (const Prompt& prompt : prompts) {
        if (const auto* one = std::get_if<Kind>(&prompt)) {
            found.push_back(*one);
        }
    }
    return found;
}

}  // namespace

void ScriptedUserPrompts::ShowMessage(QWidget* /*owner*/, const QString& text,
                                      const QString& caption, MessageIcon icon,
                                      const QString& detail) {
    const ShownMessage message{text, caption, icon, detail};
    // Recorded before the check runs, so the check already finds this box in Prompts(). It is
    // handed the local copy because a prompt raised inside the check could reallocate m_prompts.
    m_prompts.emplace_back(message);
    if (m_onMessage) {
        m_onMessage(message);
    }
}

bool ScriptedUserPrompts::AskYesNo(QWidget* /*owner*/, const QString& text,
                                   const QString& caption) {
    const AskedQuestion question{text, caption};
    m_prompts.emplace_back(question);
    // Runs before the answer is taken, so the check can still queue the answer to this very
    // question.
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
    // The settings are only recorded, not applied: a queued path comes back without a check of its
    // folder, suffix or overwriting.
    m_prompts.emplace_back(AskedSavePath{settings});
    if (m_saveAnswers.empty()) {
        return std::nullopt;
    }
    const SaveAnswer answer = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    // A queued cancel uses up its entry, so the next dialog gets the answer after it.
    if (!answer.bChosen) {
        return std::nullopt;
    }
    return answer.path;
}

std::vector<AskedQuestion> ScriptedUserPrompts::Questions() const {
    return PromptsOf<AskedQuestion>(m_prompts);
}

std::vector<ShownMessage> ScriptedUserPrompts::Messages() const {
    return PromptsOf<ShownMessage>(m_prompts);
}

}  // namespace ui
