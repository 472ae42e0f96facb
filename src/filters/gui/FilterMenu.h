// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/FilterStore.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QComboBox;
class QMainWindow;
class QMenu;

namespace vantix {

class ActiveFilter;
class Settings;
class Tdialog;
class Tfilterbuilder;
struct Tdialogresponse;

// The filter selector on the main toolbar, the window's filter menu and
// the filter editor: which filter is active, and the commands that add,
// edit, rename and delete filter files. What an activated filter does to
// the parser threads and the list goes out through the hooks.
class FilterMenu : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QMainWindow *window = nullptr; // toolbar "toolbar_mainpanel" and menu bar; may be null
        Tdialog *dialog = nullptr;     // the "filter_add", "filter_rename", "filter_del" prompts
        Settings *settings = nullptr;  // "lastfilter"
        ActiveFilter *active = nullptr;
        QString installDir; // where the ".flt" files live
    };
    struct Hooks
    {
        // The active filter's name or text changed: parser threads and the
        // list's own check take it from here.
        std::function<void(const QString &name, const QString &text)> activated;
        // The whole-list pass ("ReFilter this list").
        std::function<void()> wholeListPass;
        // True while the program starts up or shuts down: no automatic pass.
        std::function<bool()> quiet;
        // A message for the user; by default a window-modal box.
        std::function<void(const QString &text)> message;
    };

    FilterMenu(Parts parts, Hooks hooks, QObject *parent = nullptr);
    ~FilterMenu() override;

    // The selector again from the files: "No-Filter" first, then the names.
    void build_filter_list();
    // "lastfilter" if its file exists, else "No-Filter"; then activated.
    void restore_last_filter();
    // Selects and activates a filter; false when there is no such filter.
    bool select(const QString &name);
    // Activates the selector's current text (its change event).
    void activate();
    // Adds a filter file and selects it; an existing name is selected instead.
    void saveNewFilter(const QString &name, const QString &text);
    QString currentName() const;

    // The menu commands.
    void addFilter();
    void editCurrent();
    void renameCurrent();
    void deleteCurrent();
    void refilter();

    QComboBox *selector() const { return m_selector; }
    QMenu *menu() const { return m_menu; }
    Tfilterbuilder *builder() const { return m_builder.get(); }
    QAction *action(const char *objectName) const;
    const FilterStore &store() const { return m_store; }

private:
    void onDialogAnswer(const Tdialogresponse &response, int result);
    void onBuilderAccepted(const QString &name, const QString &text);
    void setSelectorText(const QString &name);
    void runPassUnlessQuiet();
    void notifyActivated();
    void showMessage(const QString &text);
    void openPrompt(const QString &panel);

    Parts m_parts;
    Hooks m_hooks;
    FilterStore m_store;
    QComboBox *m_selector = nullptr;
    QMenu *m_menu = nullptr;
    std::unique_ptr<Tfilterbuilder> m_builder; // a window of its own
    QString m_promptFilter;                    // the filter a rename or delete prompt asked about
};

} // namespace vantix
