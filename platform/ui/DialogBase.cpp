// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/DialogBase.h"

#include "platform/ui/SvgPicture.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimerEvent>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace ui {
namespace {

KeyMessage ToKeyMessage(const QKeyEvent& event) {
    KeyMessageType type = KeyMessageType::KeyUp;
    if (event.type() == QEvent::KeyPress) {
        type = event.modifiers().testFlag(Qt::AltModifier) ? KeyMessageType::SystemKeyDown
                                                           : KeyMessageType::KeyDown;
    }
    // Milliseconds that wrap around, as a window message's time: unsigned long
    // is 32 bits wide on Windows.
    return {type, event.key(), event.modifiers(), event.isAutoRepeat(),
            static_cast<unsigned long>(event.timestamp())};
}

}  // namespace

DialogBase::DialogBase(const DialogTemplate& dialogTemplate, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_prompts(prompts),
      m_font(MakeDialogFont(dialogTemplate.pszFontFamily, dialogTemplate.nFontPointSize)),
      m_baseUnits(MeasureBaseUnits(m_font)) {
    setFont(m_font);
    setWindowTitle(QString::fromUtf8(dialogTemplate.pszCaption));
    setFixedSize(DluToPixels(QSize(dialogTemplate.cx, dialogTemplate.cy), m_baseUnits));
    InstallAccessiblePictures();
    for (const ControlTemplate& control : dialogTemplate.controls) {
        m_controls.emplace_back(control.nId, control.kind, CreateControl(control));
    }
    qApp->installEventFilter(this);
}

DialogBase::~DialogBase() {
    qApp->removeEventFilter(this);
}

QWidget* DialogBase::CreateControl(const ControlTemplate& control) {
    const QPoint position = DluToPixels(QPoint(control.x, control.y), m_baseUnits);
    QSize size = DluToPixels(QSize(control.cx, control.cy), m_baseUnits);
    const QString text = QString::fromUtf8(control.pszText);
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::StaticText: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);
            widget = label;
            break;
        }
        case ControlKind::Picture: {
            auto* picture = new SvgPicture(text, this);
            size = picture->PictureSize();
            widget = picture;
            break;
        }
        case ControlKind::ListBox:
            widget = new QListWidget(this);
            break;
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(false);
            const int nId = control.nId;
            connect(button, &QPushButton::clicked, this, [this, nId] { OnButtonClicked(nId); });
            widget = button;
            break;
        }
    }
    widget->setGeometry(QRect(position, size));
    // Fonts that the desktop sets for some widget classes must not break the layout in
    // dialog units.
    widget->setFont(m_font);
    widget->show();
    return widget;
}

int DialogBase::DoModal() {
    OnInitDialog();
    return exec();
}

void DialogBase::StartModeless() {
    OnInitDialog();
    show();
}

bool DialogBase::OnInitDialog() {
    return true;
}

const DialogBase::ControlEntry* DialogBase::FindControl(int nId) const {
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [nId](const ControlEntry& entry) { return entry.nId == nId; });
    return it == m_controls.end() ? nullptr : &*it;
}

DialogBase::ControlEntry* DialogBase::FindControl(int nId) {
    return const_cast<ControlEntry*>(std::as_const(*this).FindControl(nId));
}

bool DialogBase::SetControlVisible(int nId, bool bVisible) {
    Q_ASSERT(QThread::currentThread() == thread());
    ControlEntry* entry = FindControl(nId);
    if (entry == nullptr) {
        return false;
    }
    entry->pWidget->setVisible(bVisible);
    entry->bVisible.store(bVisible);
    TellStepShown();
    return true;
}

void DialogBase::SetAccessibleTexts(std::span<const AccessibleText> texts) {
    m_accessibleTexts = texts;
    for (const AccessibleText& text : texts) {
        QWidget* widget = Control(text.nId);
        if (widget == nullptr) {
            continue;
        }
        if (text.pszName != nullptr) {
            widget->setAccessibleName(QString::fromUtf8(text.pszName));
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            // A label's line breaks and indents are layout; read aloud they are
            // pauses. A label on one line keeps its own text as its name, so
            // that a text the program changes is read as it is now.
            const QString own = label->text();
            const QString oneLine = own.simplified();
            if (oneLine != own) {
                widget->setAccessibleName(oneLine);
            }
        }
        if (text.pszDescription != nullptr) {
            widget->setAccessibleDescription(QString::fromUtf8(text.pszDescription));
        }
    }
    TellStepShown();
}

void DialogBase::TellStepShown() {
    const AccessibleText* shown = nullptr;
    for (const AccessibleText& text : m_accessibleTexts) {
        if (text.bStep && IsControlVisible(text.nId)) {
            shown = &text;
        }
    }
    if (shown == nullptr || shown->nId == m_nStepTold) {
        return;
    }
    m_nStepTold = shown->nId;
    QWidget* label = Control(shown->nId);
    // The dialog's description is the step it shows, for a screen reader that
    // reads the window again; the alert has the reader speak the new step now,
    // while the keyboard focus stays where it is.
    setAccessibleDescription(label->accessibleName());
    QAccessibleEvent alert(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    // Spoken: the step, then what its picture shows (shown before the label).
    QString spoken = label->accessibleName();
    for (const AccessibleText& text : m_accessibleTexts) {
        if (ControlKindOf(text.nId) == ControlKind::Picture && IsControlVisible(text.nId) &&
            text.pszDescription != nullptr) {
            spoken += QLatin1Char(' ') + QString::fromUtf8(text.pszDescription);
        }
    }
    Announce(*this, spoken);
}

bool DialogBase::ShowControl(int nId) {
    return SetControlVisible(nId, true);
}

bool DialogBase::HideControl(int nId) {
    return SetControlVisible(nId, false);
}

bool DialogBase::MoveControl(int nId, int x, int y) {
    const ControlEntry* entry = FindControl(nId);
    if (entry == nullptr) {
        return false;
    }
    entry->pWidget->move(x, y);
    return true;
}

bool DialogBase::IsControlVisible(int nId) const {
    const ControlEntry* entry = FindControl(nId);
    return entry != nullptr && entry->bVisible.load();
}

QWidget* DialogBase::Control(int nId) const {
    const ControlEntry* entry = FindControl(nId);
    return entry == nullptr ? nullptr : entry->pWidget;
}

std::optional<ControlKind> DialogBase::ControlKindOf(int nId) const {
    const ControlEntry* entry = FindControl(nId);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->kind;
}

namespace {

QListWidget* AsListBox(const QWidget* widget, std::optional<ControlKind> kind) {
    return kind == ControlKind::ListBox ? static_cast<QListWidget*>(const_cast<QWidget*>(widget))
                                        : nullptr;
}

}  // namespace

bool DialogBase::ClearListBox(int nId) {
    QListWidget* listBox = AsListBox(Control(nId), ControlKindOf(nId));
    if (listBox == nullptr) {
        return false;
    }
    listBox->clear();
    return true;
}

bool DialogBase::AddListBoxLine(int nId, const QString& line) {
    QListWidget* listBox = AsListBox(Control(nId), ControlKindOf(nId));
    if (listBox == nullptr) {
        return false;
    }
    listBox->addItem(line);
    return true;
}

int DialogBase::ListBoxLineCount(int nId) const {
    const QListWidget* listBox = AsListBox(Control(nId), ControlKindOf(nId));
    return listBox == nullptr ? 0 : listBox->count();
}

QStringList DialogBase::ListBoxLines(int nId) const {
    QStringList lines;
    if (const QListWidget* listBox = AsListBox(Control(nId), ControlKindOf(nId))) {
        for (int i = 0; i < listBox->count(); ++i) {
            lines.append(listBox->item(i)->text());
        }
    }
    return lines;
}

bool DialogBase::SetTimer(int nIdEvent, int nPeriodMs) {
    if (nPeriodMs < 0) {
        return false;
    }
    KillTimer(nIdEvent);
    const int nQtTimerId = startTimer(nPeriodMs, Qt::PreciseTimer);
    if (nQtTimerId == 0) {
        return false;
    }
    m_timers[nIdEvent] = nQtTimerId;
    return true;
}

bool DialogBase::KillTimer(int nIdEvent) {
    const auto it = m_timers.find(nIdEvent);
    if (it == m_timers.end()) {
        return false;
    }
    killTimer(it->second);
    m_timers.erase(it);
    return true;
}

void DialogBase::KillAllTimers() {
    for (const auto& [nIdEvent, nQtTimerId] : m_timers) {
        killTimer(nQtTimerId);
    }
    m_timers.clear();
}

void DialogBase::timerEvent(QTimerEvent* event) {
    const auto it = std::find_if(m_timers.begin(), m_timers.end(), [event](const auto& timer) {
        return timer.second == event->timerId();
    });
    if (it == m_timers.end()) {
        QDialog::timerEvent(event);
        return;
    }
    OnTimer(it->first);
}

void DialogBase::OnTimer(int /*nIdEvent*/) {}

void DialogBase::done(int nResult) {
    KillAllTimers();
    QDialog::done(nResult);
}

void DialogBase::closeEvent(QCloseEvent* event) {
    OnClose();
    // The window closes only when the close handling has ended the dialog.
    event->setAccepted(!isVisible());
}

void DialogBase::OnClose() {
    reject();
}

void DialogBase::OnButtonClicked(int /*nId*/) {}

void DialogBase::ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                             const QString& detail) {
    m_prompts.ShowMessage(this, text, caption, icon, detail);
}

bool DialogBase::AskYesNo(const QString& text, const QString& caption) {
    return m_prompts.AskYesNo(this, text, caption);
}

std::optional<QString> DialogBase::AskSavePath(const SaveFileSettings& settings) {
    return m_prompts.AskSavePath(this, settings);
}

bool DialogBase::PreTranslateMessage(const KeyMessage& message) {
    switch (message.type) {
        case KeyMessageType::KeyDown:
            if (message.nKey == Qt::Key_Return || message.nKey == Qt::Key_Enter) {
                accept();
                return true;
            }
            if (message.nKey == Qt::Key_Escape) {
                reject();
                return true;
            }
            return false;
        case KeyMessageType::SystemKeyDown:
            // A window manager takes Alt+F4 itself and sends a close; without one, the
            // dialog does what it would.
            if (message.nKey == Qt::Key_F4) {
                close();
                return true;
            }
            return false;
        case KeyMessageType::KeyUp:
            return false;
    }
    return false;
}

bool DialogBase::IsOwnKeyTarget(const QObject* watched) const {
    if (watched->isWidgetType()) {
        return static_cast<const QWidget*>(watched)->window() == this;
    }
    return watched == windowHandle();
}

bool DialogBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return false;
    }
    if (event == m_pKeyInDelivery || !IsOwnKeyTarget(watched)) {
        return false;
    }
    const auto* keyEvent = static_cast<const QKeyEvent*>(event);
    // Qt sends a held key as press and release pairs; only the last release is the
    // moment the user lets the key go.
    if (keyEvent->type() == QEvent::KeyRelease && keyEvent->isAutoRepeat()) {
        return false;
    }
    const QPointer<DialogBase> self(this);
    const QPointer<QObject> target(watched);
    if (PreTranslateMessage(ToKeyMessage(*keyEvent)) || !self || !target) {
        return true;
    }
    // Qt hands a key that a widget ignores on to its parent, and every such hop passes
    // this filter again: deliver the key here, in full, and let the hops through, so that
    // one key is one message. notify() rather than sendEvent() keeps the key spontaneous.
    QEvent* const pOuterKey = m_pKeyInDelivery;
    m_pKeyInDelivery = event;
    qApp->notify(watched, event);
    if (self) {
        m_pKeyInDelivery = pOuterKey;
    }
    // Accepted, or the delivery that this filter interrupted would go on to the parent.
    event->accept();
    return true;
}

}  // namespace ui
