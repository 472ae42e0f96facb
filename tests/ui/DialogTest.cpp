// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Tdialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace vantix;

namespace {

struct Answer
{
    Tdialogresponse r;
    // Stays 0 when the dialog never emits answered, so a missing answer shows up in the result
    // checks.
    int result = 0;
};

// Connects before running fill, so an answer emitted while filling or pressing is caught; a later
// emission overwrites an earlier one. The lambda holds a reference to the local Answer, so the
// connection is dropped before returning; otherwise a later call on the same dialog would write
// into a dead stack frame.
Answer run(Tdialog &d, const std::function<void()> &fill, bool ok)
{
    Answer a;
    auto c = QObject::connect(&d, &Tdialog::answered, [&a](const Tdialogresponse &r, int result) {
        a.r = r;
        a.result = result;
    });
    fill();
    // ok picks which button answers; cancelling is expected to emit answered as well, with result
    // -1.
    ok ? d.pressOk() : d.pressCancel();
    QObject::disconnect(c);
    return a;
}

} // namespace

TEST(Tdialog, PanelsAnswerWithTheirIdsAndFields)
{
    // One dialog serves every case, so each switch of panel must also replace the header and title
    // left by the previous one.
    Tdialog d;
    struct Case
    {
        const char *panel;
        int id;
        const char *header;
        const char *typed;
        const char *text;
    };
    // Each row gives the panel name, the response type it must answer with, its header, the text
    // typed and the text expected back; in these rows the typed text comes back unchanged.
    const Case cases[] = {
        {"serverlist_add", 1, " :: Add a new serverlist", "Clan Wars", "Clan Wars"},
        {"panel_addip", 8, " :: Add an IP", "1.2.3.4:27960", "1.2.3.4:27960"},
        {"filter_add", 9, " :: Add a new Filter", "Fast", "Fast"},
        {"filter_rename", 11, " :: Rename Filter", "Slow", "Slow"},
        {"p2p_addip_allow", 4, " :: Auto Accept Peer to Peer access", "5.6.7.8", "5.6.7.8"},
        {"masterserver_customfilter", 25, " :: Custom Filtering", "\\empty\\1", "\\empty\\1"},
    };
    for (const auto &c : cases) {
        const auto a = run(
            d,
            [&] {
                d.selectPanel(QLatin1String(c.panel));
                d.edit(QLatin1String(c.panel))->setText(QLatin1String(c.typed));
            },
            true);
        // OK answers with result 1 on every panel shown here.
        EXPECT_EQ(a.result, 1) << c.panel;
        EXPECT_EQ(a.r.type, c.id) << c.panel;
        EXPECT_EQ(a.r.text, QLatin1String(c.text)) << c.panel;
        EXPECT_EQ(d.header()->text(), QLatin1String(c.header)) << c.panel;
        EXPECT_EQ(d.windowTitle(), QLatin1String(c.header)) << c.panel;
    }
    // Initial texts of the name boxes.
    d.selectPanel(QStringLiteral("serverlist_add"));
    d.edit(QStringLiteral("serverlist_add"))->setText(QStringLiteral("My First Serverlist"));
    d.selectPanel(QStringLiteral("filter_rename"));

    const auto pw = run(
        d,
        [&] {
            d.selectPanel(QStringLiteral("password_prompt"));
            d.edit(QStringLiteral("password_prompt"))->setText(QStringLiteral("secret"));
            // findChild returns the first QCheckBox under the dialog, so this relies on the
            // password panel's box being that one; checking it makes the answer's choice "1".
            d.findChild<QCheckBox *>()->setChecked(true);
        },
        true);
    EXPECT_EQ(pw.r.type, 3);
    EXPECT_EQ(pw.r.text, QStringLiteral("secret"));
    EXPECT_EQ(pw.r.choice, QStringLiteral("1"));

    // This panel has two boxes: the first comes back as text and the second as choice.
    const auto store = run(
        d,
        [&] {
            d.selectPanel(QStringLiteral("rconpassword_edit"));
            d.edit(QStringLiteral("rconpassword_edit"))->setText(QStringLiteral("1.2.3.4:27015"));
            d.secondEdit(QStringLiteral("rconpassword_edit"))->setText(QStringLiteral("pw"));
        },
        true);
    EXPECT_EQ(store.r.type, 23);
    EXPECT_EQ(store.r.text, QStringLiteral("1.2.3.4:27015"));
    EXPECT_EQ(store.r.choice, QStringLiteral("pw"));

    const auto del = run(
        d,
        [&] {
            // The second argument is appended to the header, as the header check below shows.
            d.selectPanel(QStringLiteral("serverlist_del"), QStringLiteral("Clan Wars"));
            // The index is written straight into the pending response; OK reports it both as index
            // and as its decimal text, 4 giving "4".
            d.response().index = 4;
        },
        true);
    EXPECT_EQ(del.r.type, 2);
    EXPECT_EQ(del.r.index, 4);
    EXPECT_EQ(del.r.text, QStringLiteral("4"));
    EXPECT_EQ(d.header()->text(), QStringLiteral(" :: Delete serverlist Clan Wars"));

    const auto search = run(
        d, [&] { d.selectPanel(QStringLiteral("search_hostname")); }, true);
    // Nothing is set here, so "substring" is the panel's default choice.
    EXPECT_EQ(search.r.choice, QStringLiteral("substring"));

    const auto unknown = run(
        d, [&] { d.selectPanel(QStringLiteral("nonsense")); }, true);
    // An unknown panel name still answers on OK, with type 0.
    EXPECT_EQ(unknown.r.type, 0);

    const auto cancelled = run(
        d,
        [&] {
            d.selectPanel(QStringLiteral("panel_addip"));
            d.edit(QStringLiteral("panel_addip"))->setText(QStringLiteral("9.9.9.9"));
        },
        false);
    // Cancel still reports the panel's type and typed text, so a receiver must test result, not
    // just type.
    EXPECT_EQ(cancelled.result, -1);
    EXPECT_EQ(cancelled.r.type, 8);
    EXPECT_EQ(cancelled.r.text, QStringLiteral("9.9.9.9"));
}

TEST(Tdialog, NameBoxesRefuseFileNameCharacters)
{
    Tdialog d;
    d.selectPanel(QStringLiteral("serverlist_add"));
    QLineEdit *e = d.edit(QStringLiteral("serverlist_add"));
    // Clearing drops any starting text so the comparison sees only what was typed.
    e->clear();
    e->setFocus();
    // keyClicks sends one key event per character, so each character goes through the box's input
    // handling; the dots, slashes, colon, star, question mark, quote, angle brackets and bar are
    // all refused, leaving the eleven letters.
    QTest::keyClicks(e, QStringLiteral("a.b\\c/d:e*f?g\"h<i>j|k"));
    EXPECT_EQ(e->text(), QStringLiteral("abcdefghijk"));
    // Host boxes take dots and colons.
    QLineEdit *host = d.edit(QStringLiteral("panel_addip"));
    // This box is not cleared first, so it must start empty for the comparison to hold.
    QTest::keyClicks(host, QStringLiteral("1.2.3.4:5"));
    EXPECT_EQ(host->text(), QStringLiteral("1.2.3.4:5"));
}

TEST(Tdialog, KeysAndCountdown)
{
    Tdialog d;
    // The spy keeps every answer in order; in each entry at(0) is the response and at(1) the
    // result.
    QSignalSpy spy(&d, &Tdialog::answered);
    d.selectPanel(QStringLiteral("password_prompt"));
    d.show();
    // Escape cancels, giving result -1.
    QTest::keyClick(d.edit(QStringLiteral("password_prompt")), Qt::Key_Escape);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toInt(), -1);

    d.selectPanel(QStringLiteral("panel_addip"));
    d.show();
    // Return accepts, giving result 1; the spy count is cumulative, hence 2.
    QTest::keyClick(d.edit(QStringLiteral("panel_addip")), Qt::Key_Return);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(1).toInt(), 1);

    // Nobody answers the peer prompt: it cancels itself on the twentieth tick.
    d.selectPanel(QStringLiteral("p2p_popup"));
    // Set after selectPanel and before show, and still present in the answer sent when the prompt
    // times out.
    d.response().text = QStringLiteral("JOIN 1.2.3.4");
    d.show();
    // Showing this panel starts its countdown at 20.
    EXPECT_EQ(d.countdown(), 20);
    // tick is called by name through the meta-object system, so it must stay an invokable slot
    // called "tick"; 19 ticks bring the countdown to 1 without answering.
    for (int i = 0; i < 19; ++i)
        QMetaObject::invokeMethod(&d, "tick");
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(d.countdown(), 1);
    // The twentieth tick cancels: result -1, the panel's type 6, choice "prompt", the preset text
    // kept, and the dialog hidden.
    QMetaObject::invokeMethod(&d, "tick");
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(1).toInt(), -1);
    const auto r = spy.at(2).at(0).value<Tdialogresponse>();
    EXPECT_EQ(r.type, 6);
    EXPECT_EQ(r.choice, QStringLiteral("prompt"));
    EXPECT_EQ(r.text, QStringLiteral("JOIN 1.2.3.4"));
    EXPECT_FALSE(d.isVisible());
}
