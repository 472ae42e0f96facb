// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class QLabel;

namespace vantix {

class Tmaintenance;

// One desktop alert of the update service (update check, menu download,
// game download, updates available): a header and a message; clicking the
// message of the updates-available alert applies the updates.
class UpdateAlert : public QFrame
{
    Q_OBJECT
public:
    UpdateAlert(int alertKind, QWidget *parent = nullptr);

    int alertKind() const { return m_kind; }
    QString header() const;
    QString message() const;
    // Shows or closes the alert with the texts of the service.
    void setAlert(bool shown, const QString &header, const QString &message);

    // Creates the four alerts under parent and connects them to the service:
    // its alerts show here, a click on "updates available" runs
    // apply_updates, and the download page of a newer program and the error
    // boxes are shown.
    static QList<UpdateAlert *> install(Tmaintenance &service, QWidget *parent);

signals:
    void clicked(int alertKind);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Enter or Space does what a click does, for keyboard users.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeOnScreen();
    void activate();

    int m_kind;
    QLabel *m_header = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace vantix
