// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

namespace vantix {

// Desktop notifications (org.freedesktop.Notifications on the session bus)
// for the join window's balloons when no tray can show them. One
// notification at a time: a new one replaces the last, close() takes it
// away. Every call is asynchronous, so a slow or missing notification
// service never holds up the window. Without D-Bus support in this build,
// or without a session bus, nothing is shown and available() says so.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    // busAddress: a D-Bus address to use instead of the session bus.
    explicit DesktopNotifications(const QString &busAddress = QString(), QObject *parent = nullptr);
    ~DesktopNotifications() override;

    bool available() const;
    void show(const QString &title, const QString &text);
    void close();

    // The id the service gave the shown notification (0: none).
    uint currentId() const { return m_id; }

signals:
    // The service said what it can do (or failed to).
    void ready();
    // The service answered a show() with this id.
    void shown(uint id);

private:
    QString m_connectionName;
    bool m_connected = false;
    bool m_markup = false; // the service reads body markup: escape our text
    bool m_closeWhenShown = false;
    uint m_id = 0;
};

} // namespace vantix
