// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What drives either program's dialog the same way: start, SPACE, the dump
// button, the bytes its EEPROM read handed over. Each program's driver fills
// in its device and its wizard's axes.

#include <QPushButton>
#include <QtTest>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "ProgramTestSupport.h"
#include "ToolDriver.h"
#include "platform/ui/QtTestEnvironment.h"
#include "platform/ui/StatusLine.h"
#include "platform/ui/TimedKeys.h"

template <class Dialog>
class DialogDriver : public ToolDriver {
public:
    void Start(HidBackend& backend, ui::ScriptedUserPrompts& prompts) override {
        m_dialog = std::make_unique<RecordingDialog>(backend, prompts);
        m_dialog->StartModeless();
    }
    bool Visible() const override { return m_dialog->isVisible(); }
    QString Status() const override { return ui::StatusText(*m_dialog, m_nStatusLine); }
    void Space() override { timedkeys::Click(m_dialog->windowHandle(), Qt::Key_Space); }
    void ClickDump() override {
        dynamic_cast<QPushButton*>(m_dialog->Control(m_nDumpButton))->click();
    }
    std::optional<std::vector<uint8_t>> BytesRead() const override { return m_dialog->bytesRead; }
    void Close() override { m_dialog.reset(); }

protected:
    DialogDriver(int nDumpButton, int nStatusLine)
        : m_nDumpButton(nDumpButton), m_nStatusLine(nStatusLine) {}

    // Lets the dialog take a report made after the axes moved; an unplugged
    // device sends none, and the wizard goes on without.
    void AwaitReport(const FirmwareModel& model) {
        const auto made = static_cast<int64_t>(model.ReportsSent());
        WaitUntil([&] { return m_dialog->lastSequence >= made; }, std::chrono::milliseconds(200));
    }

private:
    class RecordingDialog : public SequencedDialog<Dialog> {
    public:
        using SequencedDialog<Dialog>::SequencedDialog;
        std::optional<std::vector<uint8_t>> bytesRead;

    protected:
        void OnEepromRead(std::span<const uint8_t> bytes) override {
            bytesRead.emplace(bytes.begin(), bytes.end());
            Dialog::OnEepromRead(bytes);
        }
    };

    const int m_nDumpButton;
    const int m_nStatusLine;
    std::unique_ptr<RecordingDialog> m_dialog;
};
