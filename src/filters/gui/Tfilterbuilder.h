// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vantix {

class ActiveFilter;
class FilterCodeEditor;

// The filter editor: the selected filter's code with line numbers, a
// result box for "Test Code", and OK (which only closes when the code
// compiles and runs on the test record) and Cancel. What OK saves and
// activates is the filter menu's business (accepted()).
class Tfilterbuilder : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kHelpPath = "/vantix4/faq/filters.php";
    static constexpr const char *kWebBuilderPath = "/vantix4/faq/filterbuilder.php";

    explicit Tfilterbuilder(QWidget *parent = nullptr);

    // The test compile recomputes this filter's rules-used flag.
    void setActiveFilter(ActiveFilter *active) { m_active = active; }
    // Questions and messages; by default window-modal boxes. Tests answer here.
    void setConfirm(std::function<bool(const QString &text)> confirm) { m_confirm = std::move(confirm); }
    void setMessage(std::function<void(const QString &text)> message) { m_message = std::move(message); }
    // Where the two help buttons lead (scheme and host of the maker's site).
    void setWebSite(const QString &base) { m_webSite = base; }

    // Shows the window for a filter: name label, its text, a fresh result box.
    void showFilter(const QString &name, const QString &text);
    QString filterName() const;
    QString text() const;
    void setText(const QString &text);

    // "Test Code": compile and run once on the test record. The result box
    // gets "Compiled OK!" or the error with its line and column, and the
    // caret goes to the error.
    bool testCompile();
    // Passed when the result box's last line is "Compiled OK!".
    bool lastTestPassed() const;

    FilterCodeEditor *code() const { return m_code; }
    QPlainTextEdit *result() const { return m_result; }
    QLabel *nameLabel() const { return m_name; }

public slots:
    void pressOk();
    void pressCancel();
    // "Default Filter (ping < 100)" after its confirmation.
    void revertToDefault();

signals:
    // OK with code that compiles: save it under this name and use it.
    void accepted(const QString &name, const QString &text);

private:
    void clearResult();
    void appendResult(const QString &line);
    void openWebPage(const char *path);

    ActiveFilter *m_active = nullptr;
    std::function<bool(const QString &)> m_confirm;
    std::function<void(const QString &)> m_message;
    QString m_webSite;
    QLabel *m_name = nullptr;
    FilterCodeEditor *m_code = nullptr;
    QPlainTextEdit *m_result = nullptr;
};

} // namespace vantix
