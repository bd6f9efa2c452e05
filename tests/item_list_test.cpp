#include "forms/item_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forms/controls.h"
#include "forms/failure.h"
#include "forms/window.h"

using forms::compareNames;

TEST(NameOrder, IgnoresCaseIncludingAccentedLetters) {
    struct Case {
        const char* a;
        const char* b;
        int sign;  // of compareNames(a, b)
    } cases[] = {
        {"a.jpg", "B.GIF", -1},
        {"B.GIF", "c.bmp", -1},
        {"Zeta.jpg", "alfa.jpg", 1},
        {"\xC3\xA9t\xC3\xA9.jpg", "\xC3\x89T\xC3\x89.JPG", 1},  // été vs ÉTÉ: equal but for case
        {"\xC3\x89T\xC3\x89.jpg",
         "\xC3\xA9t\xC3\xA9"
         "2.jpg",
         -1},                                    // ÉTÉ.jpg < été2.jpg
        {"\xC3\xA0.jpg", "\xC3\x80.jpg", 1},     // à vs À, only case differs
        {"\xC3\x80x.jpg", "\xC3\xA0y.jpg", -1},  // Àx < ày
        {"a.jpg", "a.jpg", 0},
        {"a", "ab", -1},
        {"x\xFF.jpg", "x\xFE.jpg", 1},  // invalid UTF-8 still has a fixed order
    };
    for (const Case& c : cases) {
        int r = compareNames(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        int back = compareNames(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(NameOrder, NamesDifferingOnlyInCaseSortTheSameWhateverTheInsertionOrder) {
    std::vector<std::string> names = {"foto.jpg", "FOTO.jpg", "Foto.jpg",
                                      "foto.JPG", "fotó.jpg", "FOTÓ.jpg"};
    std::vector<std::string> first;
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(names.begin(), names.end(), rng);
        forms::ItemList list(true);
        for (const auto& n : names) {
            list.add(n);
        }
        if (round == 0) {
            first = list.items();
        } else {
            EXPECT_EQ(list.items(), first);
        }
    }
}

TEST(ItemListSorted, StaysSortedAcrossInterleavedAddsAndReads) {
    forms::ItemList list(true);
    std::mt19937 rng(42);
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        std::string name = "img" + std::to_string(rng() % 1000) + (i % 3 ? ".jpg" : ".JPG");
        list.add(name);
        expected.push_back(name);
        if (i % 37 == 0) {
            const std::vector<std::string> items = list.items();
            ASSERT_TRUE(std::is_sorted(items.begin(), items.end(), forms::namesLess));
            ASSERT_EQ(list.count(), expected.size());
        }
    }
    std::stable_sort(expected.begin(), expected.end(), forms::namesLess);
    EXPECT_EQ(list.items(), expected);
    // A few more into the long list: before all of it, after all of it, inside it, and
    // one it holds already.
    for (const std::string& name :
         {std::string("a.jpg"), std::string("zz.jpg"), std::string("img5000.JPG"), expected[250]}) {
        list.add(name);
        expected.push_back(name);
    }
    std::stable_sort(expected.begin(), expected.end(), forms::namesLess);
    EXPECT_EQ(list.items(), expected);
    list.remove(0);
    EXPECT_EQ(list.at(0), expected[1]);
    EXPECT_THROW(list.at(list.count()), forms::Failure);
    EXPECT_THROW(list.remove(list.count()), forms::Failure);
}

// Sorting compares most names by a few of their bytes at once; the order must stay the
// name order to the last tie, over names that end early, differ only in case, hold
// punctuation that sorts between the two cases, or carry accented letters; also when the
// list is read while it fills, so that what came since is merged in, many names at a
// time or a few into many.
TEST(ItemListSorted, SortsAnyMixOfNamesInTheNameOrder) {
    const std::vector<std::string> letters = {
        "a", "A", "z", "Z", "_", "[", ".", "0", "9", "\xC3\x89", "\xC3\xA9", "\xFF", "jpg", "JPG"};
    // The same without the letters beyond ASCII, which are sorted another way.
    const std::vector<std::string> ascii(letters.begin(), letters.begin() + 9);
    std::mt19937 rng(11);
    for (const auto& [prefix, pieces] :
         {std::pair{"", letters}, std::pair{"/f/IMG_", letters},
          std::pair{"/cartella/molto/lunga/DSC", letters}, std::pair{"", ascii},
          std::pair{"/f/IMG_", ascii}}) {
        SCOPED_TRACE(prefix);
        std::vector<std::string> names;
        for (int i = 0; i < 3000; ++i) {
            std::string name = prefix;
            const int length = static_cast<int>(rng() % 12);
            for (int k = 0; k < length; ++k) {
                name += pieces[rng() % pieces.size()];
            }
            names.push_back(name);
        }
        std::vector<std::string> sorted = names;
        std::stable_sort(sorted.begin(), sorted.end(), forms::namesLess);
        for (std::size_t readEvery : {std::size_t{0}, std::size_t{700}, std::size_t{13}}) {
            SCOPED_TRACE(testing::Message() << "read every " << readEvery);
            forms::ItemList list(true);
            for (std::size_t i = 0; i < names.size(); ++i) {
                list.add(names[i]);
                if (readEvery != 0 && i % readEvery == 0) {
                    const std::vector<std::string> items = list.items();
                    ASSERT_TRUE(std::is_sorted(items.begin(), items.end(), forms::namesLess));
                }
            }
            EXPECT_EQ(list.items(), sorted);
        }
    }
}

// A list of bare names following a list of paths: it reads the paths without their
// folder until either list changes, and from then on keeps the names it had.
// The list keeps the folder its items share once: items of other folders, of none, of the
// root, or shorter than that folder, added, removed, read and looked for in any order,
// read back exactly as a plain vector of them holds them.
TEST(ItemListShared, ItemsOfAnyFoldersReadBackAsTheyWereAdded) {
    const std::vector<std::string> pool = {
        "/f/a.jpg",   "/f/B.jpg",    "/f/c.gif",   "/f/",     "/f/g/a.jpg", "/f/g/",
        "/fa.jpg",    "/h/a.jpg",    "/a.jpg",     "/",       "a.jpg",      "",
        "/f",         "/f/\\x.jpg", "/f/\\/y",    "//f/a",   "/f/lunghissimo_nome_di_foto.jpg",
        "/f/\xC3\xA9.jpg", "/f/\xC3\xA9/a.jpg", "/f/\xC3\x89/b.jpg"};
    for (bool sorted : {false, true}) {
        std::mt19937 rng(sorted ? 5 : 6);
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(testing::Message() << "sorted " << sorted << ", round " << round);
            forms::ItemList list(sorted);
            std::vector<std::string> model;
            // Some rounds stay in one folder, or in two whose names share a byte of a letter.
            const std::size_t spread = 1 + rng() % pool.size();
            const std::size_t from = round % 3 == 0 ? pool.size() - 3 : 0;
            for (int step = 0; step < 40; ++step) {
                const unsigned op = rng() % 10;
                if (op < 6) {
                    const std::string& item = pool[from + rng() % std::min(spread, pool.size() - from)];
                    list.add(item);
                    model.push_back(item);
                    if (sorted) {
                        std::stable_sort(model.begin(), model.end(), forms::namesLess);
                    }
                } else if (op == 6 && !model.empty()) {
                    const std::size_t at = rng() % model.size();
                    list.remove(at);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                } else if (op == 7 && !model.empty()) {
                    const std::size_t at = rng() % model.size();
                    ASSERT_EQ(list.at(at), model[at]);
                } else if (op == 8) {
                    const std::string& wanted = pool[rng() % pool.size()];
                    const auto it = std::find(model.begin(), model.end(), wanted);
                    ASSERT_EQ(list.find(wanted),
                              it == model.end() ? -1 : static_cast<long long>(it - model.begin()))
                        << wanted;
                } else if (rng() % 4 == 0) {
                    list.clear();
                    model.clear();
                }
            }
            ASSERT_EQ(list.items(), model);
            ASSERT_EQ(list.count(), model.size());
            std::size_t length = 0;
            for (const std::string& item : model) {
                length += item.size();
            }
            ASSERT_EQ(list.length(), length);
            std::vector<std::string> seen;
            list.forEach([&](const std::string& item) { seen.push_back(item); });
            ASSERT_EQ(seen, model);
            const forms::ItemList copy(list);
            ASSERT_EQ(copy.items(), model);
        }
    }
}

TEST(ItemListFollowing, ReadsTheSourceWithoutItsPrefixUntilEitherChanges) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(forms::ItemList& source, forms::ItemList& names)> change;
        Names source;  // afterwards
        Names names;
    } cases[] = {
        {"nothing",
         [](auto&, auto&) {},
         {"/f/a.jpg", "/f/B.gif", "/f/c.jpg"},
         {"a.jpg", "B.gif", "c.jpg"}},
        {"the source loses an entry",
         [](auto& s, auto&) { s.remove(1); },
         {"/f/a.jpg", "/f/c.jpg"},
         {"a.jpg", "B.gif", "c.jpg"}},
        {"the source gains one",
         [](auto& s, auto&) { s.add("/f/0.jpg"); },
         {"/f/0.jpg", "/f/a.jpg", "/f/B.gif", "/f/c.jpg"},
         {"a.jpg", "B.gif", "c.jpg"}},
        {"the source is emptied",
         [](auto& s, auto&) { s.clear(); },
         {},
         {"a.jpg", "B.gif", "c.jpg"}},
        {"the names lose one",
         [](auto&, auto& n) { n.remove(0); },
         {"/f/a.jpg", "/f/B.gif", "/f/c.jpg"},
         {"B.gif", "c.jpg"}},
        {"the names gain one",
         [](auto&, auto& n) { n.add("b.jpg"); },
         {"/f/a.jpg", "/f/B.gif", "/f/c.jpg"},
         {"a.jpg", "B.gif", "b.jpg", "c.jpg"}},
        {"the names are emptied, then the source changes",
         [](auto& s, auto& n) {
             n.clear();
             s.remove(0);
         },
         {"/f/B.gif", "/f/c.jpg"},
         {}},
        {"a name is read, then the source changes",
         [](auto& s, auto& n) {
             EXPECT_EQ(n.at(2), "c.jpg");
             s.remove(2);
         },
         {"/f/a.jpg", "/f/B.gif"},
         {"a.jpg", "B.gif", "c.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forms::ItemList source(true);
        forms::ItemList names(true);
        names.add("old.jpg");
        // Added in no order and not yet merged in when the names start following.
        for (const char* path : {"/f/c.jpg", "/f/a.jpg", "/f/B.gif"}) {
            source.add(path);
        }
        names.follow(source, 3);
        EXPECT_EQ(names.count(), 3u);
        EXPECT_TRUE(names.following());
        c.change(source, names);
        EXPECT_EQ(source.items(), c.source);
        EXPECT_EQ(names.items(), c.names);
        EXPECT_EQ(names.count(), c.names.size());
        EXPECT_FALSE(names.following());
    }
}

TEST(ItemListFollowing, OutlivesItsSourceAndIsPutInItsOwnOrder) {
    forms::ItemList names(true);
    {
        // An unsorted source whose items share no prefix: cut, they are sorted again.
        forms::ItemList source(false);
        for (const char* item : {"xxb.jpg", "yyA.jpg", "zz", "w"}) {
            source.add(item);
        }
        names.follow(source, 2);
        forms::ItemList copy(names);  // a copy holds the names and follows nothing
        EXPECT_FALSE(copy.following());
        EXPECT_EQ(copy.items(), (std::vector<std::string>{"", "", "A.jpg", "b.jpg"}));
        EXPECT_TRUE(names.following());
        EXPECT_THROW(source.follow(source, 0), forms::Failure);
    }
    EXPECT_EQ(names.items(), (std::vector<std::string>{"", "", "A.jpg", "b.jpg"}));
    {
        // A follower that goes first leaves its source free to change.
        forms::ItemList source(true);
        source.add("/a");
        auto follower = std::make_unique<forms::ItemList>(true);
        follower->follow(source, 1);
        follower.reset();
        source.remove(0);
        EXPECT_EQ(source.count(), 0u);
    }
}

TEST(TextBoxes, ATextMadeOnReadIsMadeOnceAndOnlyIfRead) {
    forms::Window w("w");
    forms::TextBox box(&w, nullptr, "Box");
    int changes = 0;
    box.onChange = [&] { ++changes; };
    int made = 0;
    box.setTextOnRead([&] {
        ++made;
        return std::string("page ") + std::to_string(made);
    });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(box.text(), "page 1");
    EXPECT_EQ(box.text(), "page 1");
    EXPECT_EQ(made, 1);
    // Written before it is read, it is never made.
    box.setTextOnRead([&] {
        ++made;
        return std::string("unused");
    });
    box.setText("page 1");  // the same text as before, but the unmade one came between
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(box.text(), "page 1");
    EXPECT_EQ(made, 1);
}

TEST(ListControls, SelectionFromCodeRaisesTheClickOnlyWhenItChanges) {
    forms::Window w("w");
    forms::ListBox list(&w, nullptr, "List");
    list.setSorted(true);
    int clicks = 0;
    list.onClick = [&] { ++clicks; };
    list.addItem("b");
    list.addItem("a");
    list.setListIndex(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.text(), "b");
    list.setListIndex(1);
    EXPECT_EQ(clicks, 1);
    // The selection follows its item when names sort in before it, and stays when they
    // sort in after it, however many come before the list is next read.
    for (const char* name : {"0", "c", "a0", "b", "d", "B"}) {
        list.addItem(name);
    }
    EXPECT_EQ(list.listIndex(), 4);  // after 0, a, a0 and B
    EXPECT_EQ(list.text(), "b");
    list.removeItem(0);
    list.addItem("00");
    EXPECT_EQ(list.listIndex(), 4);
    EXPECT_EQ(list.text(), "b");
    list.setListIndex(0);  // a new selection: the one read before is of no use
    list.addItem("01");
    EXPECT_EQ(list.text(), "00");
    list.setListIndex(2);
    list.removeItem(2);
    EXPECT_EQ(list.listIndex(), -1);
    EXPECT_THROW(list.setListIndex(list.listCount()), forms::Failure);

    forms::CheckBox box(&w, nullptr, "Box");
    int boxClicks = 0;
    box.onClick = [&] { ++boxClicks; };
    box.setValue(1);
    box.setValue(1);
    box.setValue(0);
    EXPECT_EQ(boxClicks, 2);
}

TEST(ListControls, ComboEditTextAndDropDownList) {
    forms::Window w("w");
    forms::ComboBox combo(&w, nullptr, "Combo");
    combo.setSorted(true);
    combo.addItem("/f/b.jpg");
    combo.addItem("/f/a.jpg");
    combo.setText("/anything");  // an editable combo takes any edit text
    EXPECT_EQ(combo.text(), "/anything");
    EXPECT_EQ(combo.listIndex(), -1);
    int clicks = 0;
    combo.onClick = [&] { ++clicks; };
    combo.userPick(1);
    EXPECT_EQ(combo.text(), "/f/b.jpg");
    EXPECT_EQ(clicks, 1);
    combo.clear();
    EXPECT_EQ(combo.text(), "");
    EXPECT_EQ(combo.listCount(), 0);

    forms::ComboBox pick(&w, nullptr, "Pick");
    pick.setStyle(forms::ComboBox::Style::DropDownList);
    for (int i = 1; i <= 10; ++i) {
        pick.addItem(std::to_string(i));
    }
    pick.setText("10");
    EXPECT_EQ(pick.listIndex(), 9);
    EXPECT_EQ(pick.text(), "10");
    EXPECT_THROW(pick.setText("11"), forms::Failure);
}

TEST(Menus, AvailableOnlyWhileItAndEveryMenuAboveAreEnabledAndVisible) {
    forms::Window w("w");
    forms::MenuItem top(&w, nullptr, "top", "Top");
    forms::MenuItem sub(&w, &top, "sub", "Sub", "F2");
    int runs = 0;
    sub.onClick = [&] { ++runs; };
    sub.userClick();
    top.setEnabled(false);
    sub.userClick();
    top.setEnabled(true);
    top.setVisible(false);
    sub.userClick();
    top.setVisible(true);
    sub.setEnabled(false);
    sub.userClick();
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(w.menuBar().size(), 1u);
    EXPECT_EQ(w.menuBar()[0]->items()[0], &sub);
}

// A list that takes another's items, each after a head, holds what adding them one by one
// holds, whether it takes the other's block whole (an empty list of the same order, a head
// ending at "/") or adds them: into items already there, from a list of the other order,
// under a head that ends inside a name, or from a list that has a head of its own.
TEST(ItemListTake, HoldsWhatAddingTheItemsOneByOneHolds) {
    const std::vector<std::string> names = {"b.jpg", "A.jpg", "\xC3\xA9.gif",
                                            "a.jpg", "c.bmp", "a.jpg"};
    struct Case {
        const char* what;
        bool sorted;
        bool fromSorted;
        std::vector<std::string> before;
        std::string head;
        std::string fromHead;  // before each of from's names
    };
    const std::vector<Case> cases = {
        {"empty, sorted", true, true, {}, "/foto/", ""},
        {"empty, unsorted", false, false, {}, "/foto/", ""},
        {"empty, the root", true, true, {}, "/", ""},
        {"items already there", true, true, {"/foto/a0.jpg", "/altro/z.jpg"}, "/foto/", ""},
        {"from the other order", true, false, {}, "/foto/", ""},
        {"into the other order", false, true, {}, "/foto/", ""},
        {"a head inside a name", true, true, {}, "/foto/x", ""},
        {"from a list with a head", true, true, {}, "/foto/", "sotto/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forms::ItemList from(c.fromSorted);
        forms::ItemList expected(c.sorted);
        forms::ItemList list(c.sorted);
        for (const std::string& item : c.before) {
            list.add(item);
            expected.add(item);
        }
        for (const std::string& name : names) {
            from.add(c.fromHead + name);
        }
        // One by one in from's order, as its reader hands them out.
        for (const std::string& item : from.items()) {
            expected.add(c.head + item);
        }
        list.take(c.head, from);
        EXPECT_EQ(list.items(), expected.items());
        EXPECT_EQ(from.count(), 0u);
        list.add(c.head + "0.jpg");
        expected.add(c.head + "0.jpg");
        EXPECT_EQ(list.items(), expected.items());
        EXPECT_EQ(list.find(c.head + "a.jpg"), expected.find(c.head + "a.jpg"));
    }
}
