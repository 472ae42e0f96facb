// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace vantix {

// One running instance per user: the first start listens on a local socket in
// $XDG_RUNTIME_DIR (usable by the user only); a later start finds it, asks it
// to come to the front and should then exit silently. A socket left behind by
// a crashed instance is recovered.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        Primary,   // this is the running instance
        Secondary, // another instance runs and was asked to come to the front
        Failed,    // no usable runtime folder or socket; the caller decides
    };

    // name: file name of the socket inside the runtime folder.
    explicit SingleInstanceGuard(QString name = QStringLiteral("vantix4.instance"),
                                 QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    Role claim();
    Role role() const { return m_role; }
    QString socketPath() const { return m_path; }
    QString errorString() const { return m_error; }

signals:
    void raiseRequested();

private:
    void onNewConnection();

    QString m_path;
    QString m_error;
    Role m_role = Role::Failed;
    QLocalServer *m_server = nullptr;
};

} // namespace vantix
