// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/gui/Tfilterbuilder.h"

#include "filters/ActiveFilter.h"
#include "filters/FilterTestCompile.h"
#include "filters/QuickFilters.h"
#include "filters/gui/FilterCodeEditor.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QUrl>
#include <QVBoxLayout>

namespace vantix {

// A top-level window of its own, without a frame, kept above other windows.
Tfilterbuilder::Tfilterbuilder(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Tfilterbuilder"));
    auto *layout = new QVBoxLayout(this);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("filtername"));
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    layout->addWidget(m_name);

    m_code = new FilterCodeEditor(this);
    // The stretch factors give the code three parts of the spare height to the result box's one.
    layout->addWidget(m_code, 3);
    m_result = new QPlainTextEdit(this);
    m_result->setObjectName(QStringLiteral("result"));
    m_result->setReadOnly(true);
    // At most 500 lines are kept; the oldest drop out, so repeated tests do not grow the box
    // without end.
    m_result->setMaximumBlockCount(500);
    m_result->setAccessibleName(QStringLiteral("Test results"));
    m_result->setAccessibleDescription(QStringLiteral("What Test Code reports about the filter"));
    layout->addWidget(m_result, 1);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto *testButton = button("button_test", QStringLiteral("Test Code"));
    auto *defaultButton = button("button_default", QStringLiteral("Default Filter (ping < 100)"));
    auto *helpButton =
        button("button_help", QStringLiteral("General Filter Help, Example Filter Code, Function Reference"));
    auto *webButton =
        button("button_webbuilder", QStringLiteral("Web-based Filter Builder (writes the code for you!)"));
    auto *okButton = button("button_ok", QStringLiteral("OK"));
    auto *cancelButton = button("button_cancel", QStringLiteral("Cancel"));
    auto *row1 = new QHBoxLayout;
    row1->addWidget(testButton);
    row1->addWidget(defaultButton);
    row1->addStretch();
    row1->addWidget(okButton);
    row1->addWidget(cancelButton);
    layout->addLayout(row1);
    // One per line: side by side the two long captions would make the
    // window wider than its 600 pixels.
    layout->addWidget(helpButton);
    layout->addWidget(webButton);

    // Tab follows the screen: code, results, the row of buttons, then the
    // two web pages below it.
    setTabOrder(m_code, m_result);
    setTabOrder(m_result, testButton);
    setTabOrder(testButton, defaultButton);
    setTabOrder(defaultButton, okButton);
    setTabOrder(okButton, cancelButton);
    setTabOrder(cancelButton, helpButton);
    setTabOrder(helpButton, webButton);

    connect(testButton, &QPushButton::clicked, this, [this] { testCompile(); });
    connect(defaultButton, &QPushButton::clicked, this, [this] {
        const QString question =
            QStringLiteral("Are you sure you want to discard changes and revert to defaults?");
        // The confirm hook answers when set; otherwise a modal question where only Yes reverts the
        // code.
        const bool yes = m_confirm
                             ? m_confirm(question)
                             : QMessageBox::question(this, QStringLiteral("Confirmation"), question,
                                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        if (yes)
            revertToDefault();
    });
    connect(helpButton, &QPushButton::clicked, this, [this] { openWebPage(kHelpPath); });
    connect(webButton, &QPushButton::clicked, this, [this] { openWebPage(kWebBuilderPath); });
    connect(okButton, &QPushButton::clicked, this, &Tfilterbuilder::pressOk);
    connect(cancelButton, &QPushButton::clicked, this, &Tfilterbuilder::pressCancel);
    resize(600, 560);
}

// Each call replaces name, code and result box; the width goes back to 600 but a height the user
// chose is kept. Show, raise and activate bring an already open window to the front.
void Tfilterbuilder::showFilter(const QString &name, const QString &text)
{
    m_name->setText(name);
    // The frameless window has no title bar to show it; task bars do.
    setWindowTitle(QStringLiteral("Filter Code : ") + name);
    setText(text);
    resize(600, height());
    clearResult();
    appendResult(QString::fromLatin1(FilterTestCompile::kBanner));
    appendResult(QString(52, QLatin1Char('-')));
    show();
    raise();
    activateWindow();
}

QString Tfilterbuilder::filterName() const
{
    return m_name->text();
}

QString Tfilterbuilder::text() const
{
    return m_code->toPlainText();
}

// The old error mark belongs to the previous text, so it is cleared with every new text.
void Tfilterbuilder::setText(const QString &text)
{
    m_code->setPlainText(text);
    m_code->clearErrorMark();
}

// Compiles the editor's current text. The active filter's rules-used flag is recomputed from this
// text whether or not it compiles; on failure the editor marks the reported line and column.
bool Tfilterbuilder::testCompile()
{
    const QString source = text();
    const FilterTestCompile::Result r = FilterTestCompile::run(source);
    if (m_active)
        m_active->recomputeRulesUsed(source);
    appendResult(r.resultLine);
    if (r.passed)
        m_code->clearErrorMark();
    else
        m_code->markError(r.error.line, r.error.column);
    return r.passed;
}

// Reads the result box instead of a stored flag, so any line appended after the test, such as the
// banner from showFilter, makes it false.
bool Tfilterbuilder::lastTestPassed() const
{
    const QTextBlock last = m_result->document()->lastBlock();
    return last.text() == QLatin1String(FilterTestCompile::kCompiledOk);
}

// Runs a fresh test instead of trusting an earlier one. On failure the message hook or a
// non-blocking warning box, deleted when closed, tells the user and the window stays open; on
// success it hides first, then emits the label's name and the code.
void Tfilterbuilder::pressOk()
{
    if (!testCompile()) {
        const QString text = QStringLiteral("Filter does not compile - Please fix it or cancel this edit");
        if (m_message)
            m_message(text);
        else {
            auto *box =
                new QMessageBox(QMessageBox::Warning, QStringLiteral("Vantix4"), text, QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
        return;
    }
    hide();
    emit accepted(filterName(), text());
}

// Only hides: nothing is emitted and the text stays until the next showFilter replaces it.
void Tfilterbuilder::pressCancel()
{
    hide();
}

// Only replaces the text and clears the error mark; nothing is tested or saved until OK.
void Tfilterbuilder::revertToDefault()
{
    setText(QuickFilters::defaultText());
}

void Tfilterbuilder::clearResult()
{
    m_result->clear();
}

void Tfilterbuilder::appendResult(const QString &line)
{
    m_result->appendPlainText(line);
}

// Only scheme, host, port and user part of the configured base survive: its path is replaced by
// the given one and any query or fragment is dropped; a base without host, or not http or https,
// opens nothing.
void Tfilterbuilder::openWebPage(const char *path)
{
    QUrl url(m_webSite);
    // Only the maker's own web pages, never another scheme from a setting.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return;
    url.setPath(QLatin1String(path));
    url.setQuery(QString());
    url.setFragment(QString());
    QDesktopServices::openUrl(url);
}

} // namespace vantix
