// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/Tdialogresponse.h"

#include <QDialog>
#include <QHash>
#include <QTimer>

class QLabel;
class QLineEdit;
class QListWidget;
class QCheckBox;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace vantix {

// The one small prompt window of the application: a stack of named panels,
// one shown at a time. OK and Cancel fill the answer and emit answered();
// the main window acts on it.
class Tdialog : public QDialog
{
    Q_OBJECT
public:
    enum PanelId {
        ServerlistAdd = 1,
        ServerlistDel = 2,
        PasswordPrompt = 3,
        P2pAddipAllow = 4,
        P2pAddipDeny = 5,
        P2pPopup = 6,
        P2pChooseUsers = 7,
        PanelAddip = 8,
        FilterAdd = 9,
        FilterDel = 10,
        FilterRename = 11,
        ServerlistRename = 12,
        JoinSelectedServer = 13,
        SearchHostname = 14,
        AddBuddy = 15,
        DelBuddy = 16,
        JoingameNotify = 19,
        PasswordAdd = 20,
        PasswordEdit = 21,
        RconpasswordAdd = 22,
        RconpasswordEdit = 23,
        ServerlistClearhistory = 24,
        MasterserverCustomfilter = 25,
    };

    explicit Tdialog(QWidget *parent = nullptr);

    // Shows the named panel (an unknown name shows an empty window whose OK
    // answers with id 0). headerDetail is appended to the header text
    // ("serverlist_del" names the list there).
    void selectPanel(const QString &name, const QString &headerDetail = {});
    QString currentPanel() const { return m_current; }
    int currentId() const { return m_okId; }

    // Filled by OK/Cancel; callers may preset index and choice before
    // showing (the tab number of a list, the master entry of a filter).
    Tdialogresponse &response() { return m_response; }

    // Panel contents callers set up
    QLineEdit *edit(const QString &panel) const;
    QLineEdit *secondEdit(const QString &panel) const;
    void setP2pLines(const QString &requester, const QString &action);
    void setUsers(const QStringList &users);
    int countdown() const { return m_countdown; }

    QLabel *header() const { return m_header; }

public slots:
    void pressOk();
    void pressCancel();

signals:
    // result 1 for OK, -1 for Cancel or time-out.
    void answered(const vantix::Tdialogresponse &response, int result);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Panel
    {
        int id = 0;
        QString header;
        QWidget *widget = nullptr;
        QLineEdit *edit = nullptr;
        QLineEdit *edit2 = nullptr;
        QCheckBox *check = nullptr;
        QRadioButton *radioA = nullptr;
        QRadioButton *radioB = nullptr;
        QRadioButton *radioC = nullptr;
    };
    void buildPanels();
    Panel &addPanel(const QString &name, int id, const QString &header);
    void finish(int result);

private slots:
    // One second of the peer prompt's countdown.
    void tick();

private:
    QStackedWidget *m_stack = nullptr;
    QLabel *m_header = nullptr;
    QToolButton *m_ok = nullptr;
    QToolButton *m_cancel = nullptr;
    QWidget *m_empty = nullptr;
    QHash<QString, Panel> m_panels;
    QString m_current;
    int m_okId = 0;
    Tdialogresponse m_response;
    QLabel *m_p2pRequester = nullptr;
    QLabel *m_p2pAction = nullptr;
    QLabel *m_p2pCountdownLabel = nullptr;
    QListWidget *m_users = nullptr;
    QTimer m_countdownTimer;
    int m_countdown = 0;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

} // namespace vantix
