// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DebugPanel.h"

#include "serverlist/gui/MarkupRender.h"
#include "services/DebugLog.h"

#include <QCheckBox>
#include <QLocale>
#include <QTextEdit>
#include <QTime>
#include <QVBoxLayout>

namespace vantix {

// Both widgets are created without a parent, so the owner can place them in docks or layouts; the
// destructor deletes only those still without a parent.
DebugPanel::DebugPanel(QObject *parent) : QObject(parent)
{
    m_rich = new QTextEdit;
    m_rich->setObjectName(QStringLiteral("dockpanel_debug_rich"));
    m_rich->setAccessibleName(tr("Debug output"));
    m_rich->setReadOnly(true);
    // The log keeps at most 5000 blocks, that is lines; the oldest are dropped as new ones arrive.
    m_rich->document()->setMaximumBlockCount(5000);

    m_controls = new QWidget;
    m_controls->setObjectName(QStringLiteral("dockpanel_debugcontrols_panel"));
    auto *layout = new QVBoxLayout(m_controls);
    // Each checkbox becomes a child of the controls panel and is stacked in the order it is
    // created.
    auto box = [this, layout](const char *name, const QString &caption) {
        auto *b = new QCheckBox(caption, m_controls);
        b->setObjectName(QLatin1String(name));
        layout->addWidget(b);
        return b;
    };
    m_debugMode = box("debugmode", tr("&Debug mode"));
    m_logToFile = box("debug_logtofile", tr("&Log to file"));
    m_showUdpIn = box("debug_showudpin", tr("Show incomi&ng UDP"));
    m_showUdpOut = box("debug_showudpout", tr("Show &outgoing UDP"));
    m_smartQuery = box("debug_smartquery", tr("Disable Smart &Query Defaulting"));
    m_keepFromJoining = box("debug_keepfromjoining", tr("&Keep Join-game window from joining"));
    // The stretch keeps the checkboxes packed at the top of the panel.
    layout->addStretch();
    // Only debug mode is read from the current state; the other boxes start unchecked here.
    m_debugMode->setChecked(debugMode());
    // Toggling debug mode goes straight to the DebugLog instance; the other boxes only emit
    // signals for the owner to act on.
    connect(m_debugMode, &QCheckBox::toggled, this, [](bool on) { DebugLog::instance().setDebugMode(on); });
    connect(m_logToFile, &QCheckBox::toggled, this, &DebugPanel::logToFileChanged);
    connect(m_showUdpIn, &QCheckBox::toggled, this, &DebugPanel::showUdpInChanged);
    connect(m_showUdpOut, &QCheckBox::toggled, this, &DebugPanel::showUdpOutChanged);
    connect(m_smartQuery, &QCheckBox::toggled, this, &DebugPanel::smartQueryDisabledChanged);
    connect(m_keepFromJoining, &QCheckBox::toggled, this, &DebugPanel::keepFromJoiningChanged);
}

DebugPanel::~DebugPanel()
{
    // A widget that has been given a parent belongs to that parent, which deletes it, so it is
    // left alone here.
    if (m_rich && !m_rich->parent())
        delete m_rich.data();
    if (m_controls && !m_controls->parent())
        delete m_controls.data();
}

// The scheme is kept for the colours of later lines, and its background fills both the text view's
// base and the controls panel.
void DebugPanel::setColourScheme(const ColourScheme &scheme)
{
    m_scheme = scheme;
    QPalette pal = m_rich->palette();
    const Colour bg = scheme.background;
    pal.setColor(QPalette::Base, QColor(colourRed(bg), colourGreen(bg), colourBlue(bg)));
    m_rich->setPalette(pal);
    // A plain QWidget paints its Window colour only when auto-fill is on.
    m_controls->setAutoFillBackground(true);
    QPalette cp = m_controls->palette();
    cp.setColor(QPalette::Window, QColor(colourRed(bg), colourGreen(bg), colourBlue(bg)));
    m_controls->setPalette(cp);
}

// formatLine(LevelAlert, "x", "12:05") gives "12:05 [!] x"; any other level gives "12:05 x".
QString DebugPanel::formatLine(int level, const QString &text, const QString &time)
{
    return time + (level == LevelAlert ? QStringLiteral(" [!] ") : QStringLiteral(" ")) + text;
}

void DebugPanel::appendLine(int level, const QString &text)
{
    // The time is taken when the line is appended and shown in the locale's short format.
    const QString line =
        formatLine(level, text, QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
    // The colour comes from the scheme's tag for this level; the scheme's base text colour is
    // passed along as the base colour.
    const Colour c = colour_from_text(m_scheme.debugLevelTag(level));
    appendColouredBlock(m_rich, {{line, c}}, colour_from_text(m_scheme.textBase));
}

void DebugPanel::add_coloured_line(const QString &markup)
{
    // The markup is parsed into coloured runs; unlike appendLine, no time or alert marker is
    // added.
    appendColouredBlock(m_rich, parseMarkup(markup), colour_from_text(m_scheme.textBase));
}

} // namespace vantix
