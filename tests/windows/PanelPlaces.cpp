// SPDX-License-Identifier: GPL-3.0-or-later
// Where the controls of a simulated device's panel lie, for a walk that works
// a tool's panel from outside with the mouse, as a user does: the panel laid
// out as the tools lay it out, in this system's fonts and style, and each
// control printed as
//
//   LEFT TOP RIGHT BOTTOM NAME
//
// in pixels from the panel's top left corner. NAME is a button's text, or
// "slider" or "pad"; a name that comes again is numbered in reading order
// (Centre#2 is the second row's).
//
//   vyrn_panel_places throttle|joystick

#include <QAbstractButton>
#include <QApplication>
#include <QMap>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/hid/sim/SimHidBackend.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/ThrottleModel.h"
#include "simdevice/panel/JoystickPanel.h"
#include "simdevice/panel/ThrottlePanel.h"

namespace {

QString NameOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (qobject_cast<QSlider*>(widget) != nullptr) {
        return QStringLiteral("slider");
    }
    if (dynamic_cast<JoystickPad*>(widget) != nullptr) {
        return QStringLiteral("pad");
    }
    return {};
}

void PrintPlaces(DevicePanel& panel) {
    // Laid out and shown as beside a tool: the layout settles on the screen.
    panel.adjustSize();
    panel.show();
    QApplication::processEvents();
    struct Place {
        QRect rect;
        QString name;
    };
    std::vector<Place> places;
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        const QString name = NameOf(widget);
        if (!name.isEmpty() && widget->isVisible()) {
            places.push_back({QRect(widget->mapTo(&panel, QPoint(0, 0)), widget->size()), name});
        }
    }
    // Reading order: by rows, a row being the controls whose middles share a line.
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        const int ya = a.rect.center().y(), yb = b.rect.center().y();
        if (std::abs(ya - yb) > std::min(a.rect.height(), b.rect.height()) / 2) {
            return ya < yb;
        }
        return a.rect.left() < b.rect.left();
    });
    QMap<QString, int> seen;
    for (const Place& place : places) {
        const int count = ++seen[place.name];
        const QString name =
            count == 1 ? place.name : place.name + QStringLiteral("#%1").arg(count);
        std::printf("%d %d %d %d %s\n", place.rect.left(), place.rect.top(), place.rect.right(),
                    place.rect.bottom(), qPrintable(name));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "throttle") != 0 &&
                      std::strcmp(argv[1], "joystick") != 0)) {
        std::fprintf(stderr, "usage: vyrn_panel_places throttle|joystick\n");
        return 2;
    }
    QApplication application(argc, argv);
    SimHidBackend backend;
    if (std::strcmp(argv[1], "throttle") == 0) {
        ThrottlePanel panel(backend, backend.Attach(std::make_shared<ThrottleModel>()));
        PrintPlaces(panel);
    } else {
        JoystickPanel panel(backend, backend.Attach(std::make_shared<JoystickModel>()));
        PrintPlaces(panel);
    }
    return 0;
}
