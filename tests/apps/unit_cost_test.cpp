#include "apps/unit_cost.h"
#include "apps/unit_install.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/repeated_text.h"
#include "support/temp_tree.h"

namespace korvane::test {

// systemctl's parser spends about as much on each line as on a byte of empty lines, and on
// a line continued with "\" it scans all that was joined so far again for each piece:
// what a unit costs grows with the square of such a line, not with its bytes.
TEST(UnitCost, WhatSystemctlSpendsOnAUnitsText) {
    const std::string head = "[Service]\nExecStart=/usr/bin/true\n";
    const std::size_t size = std::size_t{64} << 10;
    enum class Cost { itsBytes, aLittleMore, pastTheLimit };
    struct Case {
        std::string name;
        std::string text;
        Cost cost;
    };
    std::string realistic = head + "ExecStart=/usr/bin/env \\\n";
    for (int i = 0; i < 20; ++i)
        realistic += "    --option-" + std::to_string(i) + "=" + std::string(60, 'v') + " \\\n";
    realistic += "    --last\n";
    const std::vector<Case> cases = {
        {"a plain unit", head + "[Install]\nWantedBy=default.target\n", Cost::itsBytes},
        {"64 KiB of empty lines", head + repeated("\n", size - head.size()), Cost::itsBytes},
        {"64 KiB of holes", head + std::string(size - head.size(), '\0'), Cost::itsBytes},
        {"a few long lines continued, as real units have them", realistic, Cost::aLittleMore},
        {"a lone \\ a line", head + "Environment=\\\n" + repeated("\\\n", size - head.size() - 14), Cost::pastTheLimit},
        {"a lone \\ a line ended by carriage returns", head + "X=\\\r\n" + repeated("\\\r\n", size - head.size() - 5),
         Cost::pastTheLimit},
        {"a lone \\ a line ended by NULs", head + "X=\\" + repeated(std::string("\0\\", 2), size - head.size() - 3),
         Cost::pastTheLimit},
        {"short words continued", head + "X=\\\n" + repeated("word \\\n", size - head.size() - 4), Cost::pastTheLimit},
        {"comments inside a continued line are skipped whole",
         head + "X=\\\n" + repeated("# \\\n", size - head.size() - 4), Cost::itsBytes},
        {"an escaped \\ ends its line", head + repeated("X=a\\\\\n", size - head.size()), Cost::itsBytes},
        {"a \\ followed by a blank ends its line", head + repeated("X=a\\ \n", size - head.size()), Cost::itsBytes},
    };
    for (const auto& c : cases) {
        const std::uintmax_t cost = UnitCost::ofText(c.text);
        switch (c.cost) {
            case Cost::itsBytes:
                EXPECT_EQ(cost, c.text.size()) << c.name;
                break;
            case Cost::aLittleMore:
                EXPECT_GT(cost, c.text.size()) << c.name;
                EXPECT_LT(cost, 2 * c.text.size()) << c.name;
                break;
            case Cost::pastTheLimit:
                EXPECT_LE(c.text.size(), UnitCost::unitLimit) << c.name;
                EXPECT_GT(cost, UnitCost::unitLimit) << c.name;
                break;
        }
    }
}

// What a switch's links may be named: each unit it reaches, an instance's template, and
// the links each unit's Alias= makes, as systemctl 252 makes them (each case tried with
// it): from the unit's file and the drop-ins of its name and its template, repeated keys
// adding, an empty one clearing, specifiers filled in, a template's alias given the
// instance, and an alias's own read under the name it leads to. A word that names no
// unit of the unit's kind and type names nothing; a unit name starting with "-" or
// holding ".." is a name like any other.
TEST(UnitCost, TheLinksASwitchMayMakeAreNamedAsSystemctlNamesThem) {
    const std::string head = "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n";
    struct Case {
        std::string name;
        std::map<std::string, std::string> files;  // under the search path's two folders
        std::map<std::string, std::string> links;
        std::string unit;
        std::set<std::string> names;
    };
    const std::vector<Case> cases = {
        {"aliases written every way systemd reads them",
         {{"config/foo@.service",
           "[Unit]\nDescription=Alias=not@.service\n" + head +
               "Alias=gone@.service\nAlias=\nAlias=bar@.service \"q@%i.service\"  \\\n  b\\\n"
               "# Alias=comment@.service\n az@.service\n Alias = %p-two@%i.service 'sp aced@.service'\n"
               "Also=c.service d@%i.service\n[X-Other]\nAlias=other@.service\n[install]\nAlias=lower@.service\n"},
          {"config/d@.service", head + "Alias=e@.service\n"},
          {"data/foo@x.service.d/more.conf", "[Install]\nAlias=drop@.service\n"},
          {"config/foo@.service.d/more.conf", "[Install]\nAlias=hidden@.service\n"},
          {"config/foo@.service.d/other.conf", "[Install]\nAlias=tmpl@.service\n"},
          {"config/foo@.service.d/.hidden.conf", "[Install]\nAlias=dot@.service\n"},
          {"config/foo-.service.d/prefix.conf", "[Install]\nAlias=prefix@.service\n"},
          {"config/service.d/type.conf", "[Install]\nAlias=type@.service\n"}},
         {},
         "foo@x.service",
         {"foo@x.service", "foo@.service", "bar@x.service", "q@x.service", "az@x.service", "foo-two@x.service",
          "drop@x.service", "tmpl@x.service", "c.service", "d@x.service", "d@.service", "e@x.service"}},
        {"words that name no link of the unit's",
         {{"config/a.service", head + "Alias=. .. ../up.service ./a.service sub/dir.service %h.service "
                                      "%t.service \"\" a.service b@.service c@x.service a.socket 'open.service\n"
                                      "Also=../p.service ./q.service . .. \"\"\n"}},
         {},
         "a.service",
         {"a.service"}},
        {"names starting with \"-\" or holding \"..\"",
         {{"config/a.service",
           head + "Alias=-dash.service x..y.service\nAlso=-also.service x..z.service t@y.service\n"},
          {"config/t@.service", head + "Alias=-bar@.service b..r@.service\n"}},
         {},
         "a.service",
         {"a.service", "-dash.service", "x..y.service", "-also.service", "x..z.service", "t@y.service", "t@.service",
          "-bar@y.service", "b..r@y.service"}},
        {"an alias's own aliases come from the unit it leads to",
         {{"config/a.service", head + "Also=pal.service al@y.service\n"},
          {"data/plain.service", head + "Alias=%p-x.service\n"},
          {"data/real@.service", head + "Alias=%p-x@.service\n"}},
         {{"plain.service", "data/pal.service"}, {"real@.service", "data/al@.service"}},
         "a.service",
         {"a.service", "pal.service", "plain.service", "plain-x.service", "al@y.service", "al@.service",
          "real@y.service", "real@.service", "real-x@y.service"}},
    };
    for (const auto& c : cases) {
        TempTree tree;
        tree.mkdir("config");
        tree.mkdir("data");
        for (const auto& [path, text] : c.files) tree.write(path, text);
        for (const auto& [target, path] : c.links) tree.symlink(target, path);
        const auto reach = UnitCost::switchReach(c.unit, {tree / "config", tree / "data"}, tree.path());
        EXPECT_FALSE(reach.tooLarge) << c.name;
        EXPECT_EQ(reach.names, c.names) << c.name;
    }
}

// The pretty host name ("%q") is read from machine-info as systemd 252 reads that file:
// each case tried with systemctl, the file put in place in a mount namespace of its own.
// Where it gives none, systemd takes the short host name.
TEST(UnitInstall, ThePrettyHostNameIsReadAsSystemdReadsMachineInfo) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::optional<std::string> pretty;
    };
    const std::vector<Case> cases = {
        {"PRETTY_HOSTNAME=pretty\n", "pretty"},
        {"PRETTY_HOSTNAME=\"dq\"\n", "dq"},
        {"PRETTY_HOSTNAME='sq'\n", "sq"},
        {"PRETTY_HOSTNAME=noend", "noend"},
        {"PRETTY_HOSTNAME=a\nPRETTY_HOSTNAME=b\n", "b"},
        {"  PRETTY_HOSTNAME  =  sp  \n", "sp"},
        {"PRETTY_HOSTNAME=tab\t\n", "tab"},
        {"PRETTY_HOSTNAME=My Host\n", "My Host"},
        {"PRETTY_HOSTNAME=x # y\n", "x # y"},
        {"PRETTY_HOSTNAME=a\rOTHER=b\n", "a"},
        {"PRETTY_HOSTNAME=a\\\nb\n", "ab"},
        {"PRETTY_HOSTNAME=\"a\"b\n", "ab"},
        {"PRETTY_HOSTNAME=\"a\" \"b\"\n", "ab"},
        {"PRETTY_HOSTNAME=\"a\\\nb\"\n", "ab"},
        {"PRETTY_HOSTNAME=a\\\\b\n", "a\\b"},
        {"PRETTY_HOSTNAME=\"a\\\\b\"\n", "a\\b"},
        {"PRETTY_HOSTNAME=\"a\\-b\"\n", "a\\-b"},
        {"PRETTY_HOSTNAME='a\\b'\n", "a\\b"},
        {"PRETTY_HOSTNAME=\"unclosed\n", "unclosed\n"},
        {"PRETTY_HOSTNAME= \\ a\n", " a"},
        {"PRETTY_HOSTNAME=a\\ \n", "a "},
        {"PRETTY_HOSTNAME=a \\\n", "a "},
        {"PRETTY_HOSTNAME=\xc3\xa9\n", "\xc3\xa9"},
        {"PRETTY_HOSTNAME=ok\nK\xff\n", "ok"},
        {"PRETTY_HOSTNAME=ok\n#\xff\n", "ok"},
        {"PRETTY_HOSTNAME=\n", std::nullopt},
        {"PRETTY_HOSTNAME=\\\n", std::nullopt},
        {"PRETTY_HOSTNAME\n", std::nullopt},
        {"#PRETTY_HOSTNAME=c\n", std::nullopt},
        {";PRETTY_HOSTNAME=semi\n", std::nullopt},
        {"#x\\\nPRETTY_HOSTNAME=cont\n", std::nullopt},
        {"export PRETTY_HOSTNAME=e\n", std::nullopt},
        {"OTHER=x\n", std::nullopt},
        {"PRETTY_HOSTNAME=x\0y\n"s, std::nullopt},
        {"PRETTY_HOSTNAME=ok\n\0"s, std::nullopt},
        {"PRETTY_HOSTNAME=ok\nOTHER=\xff\n", std::nullopt},
        {"OTHER=\xff\nPRETTY_HOSTNAME=ok\n", std::nullopt},
        {"\xffKEY=1\nPRETTY_HOSTNAME=ok\n", std::nullopt},
        {"PRETTY_HOSTNAME=\xef\xbf\xbe\n", std::nullopt},
        {"PRETTY_HOSTNAME=\xef\xb7\x90\n", std::nullopt},
        {"PRETTY_HOSTNAME=\xed\xa0\x80\n", std::nullopt},
        {"PRETTY_HOSTNAME=\xc0\x81\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UnitInstall::prettyHostName(c.text), c.pretty) << c.text;
}

}  // namespace korvane::test
