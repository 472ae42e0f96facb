// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/ColourScheme.h"

#include <QPointer>
#include <QTextEdit>
#include <QWidget>

class QCheckBox;

namespace vantix {

// The debug output (dockpanel_debug_rich) and its controls: debug mode,
// log to file, incoming and outgoing UDP echo, smart-query switch, and
// holding the join window back from launching.
class DebugPanel : public QObject
{
    Q_OBJECT
public:
    explicit DebugPanel(QObject *parent = nullptr);
    // The two widgets are the panel's until a window takes them in.
    ~DebugPanel() override;

    QTextEdit *output() const { return m_rich; }
    QWidget *controls() const { return m_controls; }
    QCheckBox *debugModeBox() const { return m_debugMode; }
    QCheckBox *logToFileBox() const { return m_logToFile; }
    QCheckBox *showUdpInBox() const { return m_showUdpIn; }
    QCheckBox *showUdpOutBox() const { return m_showUdpOut; }
    QCheckBox *smartQueryBox() const { return m_smartQuery; }
    QCheckBox *keepFromJoiningBox() const { return m_keepFromJoining; }

    void setColourScheme(const ColourScheme &scheme);
    // One line in the colour of its level: time, blank and text, or for an
    // alert time, " [!] " and text.
    void appendLine(int level, const QString &text);
    static QString formatLine(int level, const QString &text, const QString &time);
    // Markup line ("<clRed>..</>") in the panel, as coloured messages use.
    void add_coloured_line(const QString &markup);

signals:
    void logToFileChanged(bool on);
    void showUdpInChanged(bool on);
    void showUdpOutChanged(bool on);
    void smartQueryDisabledChanged(bool disabled);
    // "Keep Join-game window from joining": the join window waits for ever.
    void keepFromJoiningChanged(bool on);

private:
    QPointer<QTextEdit> m_rich;
    QPointer<QWidget> m_controls;
    QCheckBox *m_debugMode, *m_logToFile, *m_showUdpIn, *m_showUdpOut, *m_smartQuery, *m_keepFromJoining;
    ColourScheme m_scheme;
};

} // namespace vantix
