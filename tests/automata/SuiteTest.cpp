#include "common/TestContext.h"

#include "automata/AutomataSettingsView.h"
#include "automata/Suite.h"

#include <random>

namespace
{
using Values = std::vector<int>;

// Defaults are a five-value base, constraint column 0 and constraint value 2, the setup used by
// most known lines.
AutomataSettingsData settingsFor (const char* operation, const char* type, int line, int elements = 20,
                                  const char* suite = "1 3 8 2 5", int column = 0, float value = 2.0f)
{
    AutomataSettingsData settings;
    settings.operationType = operation;
    settings.suiteType = type;
    settings.choosenLine = line;
    settings.howManyElements = elements;
    settings.suite = suite;
    settings.columnConstraint = column;
    settings.valueConstraint = value;
    return settings;
}

int mod12 (int x)
{
    // C++ % keeps the dividend's sign, so 12 is added before the second %: -1 becomes 11.
    return ((x % 12) + 12) % 12;
}

// The cells 0 .. count - 1 of a line built line by line with the rule
// itself, each line above the base solved for the cell 0 that puts the
// constraint's value at its (non-negative) column.
Values byLineRule (const std::vector<int>& base, bool adding, int line, int count, const std::vector<int>& columns, int value)
{
    // The base repeats cyclically across the width, so this reference models periodic runs; finite
    // runs are compared only on their first 5 - line cells. Each positive step leaves the last
    // cell stale, so the padding of |line| plus the largest column plus 20 keeps cells 0..count-1
    // exact.
    const int width = count + std::abs (line) + 20 + (columns.empty() ? 0 : *std::max_element (columns.begin(), columns.end()));
    Values current ((size_t) width);
    for (int c = 0; c < width; ++c)
        current[(size_t) c] = mod12 (base[(size_t) c % base.size()]);

    for (int l = 0; l < line; ++l)
        for (int c = 0; c + 1 < width; ++c)
            current[(size_t) c] = mod12 (adding ? current[(size_t) c] + current[(size_t) c + 1]
                                                : current[(size_t) c + 1] - current[(size_t) c]);

    // For level k above, every first cell 0..11 is tried, and the rest is filled by inverting the
    // rule. Tracing ADD with the default base and value 2: 2, then 1-2 gives 11, 3-11 gives 4, 8-4
    // gives 4, 2-4 gives 10 and 5-10 gives 7.
    for (int k = 0; k < -line; ++k)
    {
        Values above ((size_t) width);
        for (int first = 0; first < 12; ++first)
        {
            above[0] = first;
            for (int c = 0; c + 1 < width; ++c)
                above[(size_t) c + 1] = mod12 (adding ? current[(size_t) c] - above[(size_t) c]
                                                      : current[(size_t) c] + above[(size_t) c]);
            // The search stops at the first start that puts the constraint's value at column k;
            // columns must therefore hold one entry per level.
            if (above[(size_t) columns[(size_t) k]] == mod12 (value))
                break;
        }
        current = above;
    }
    return Values (current.begin(), current.begin() + count);
}
} // namespace

TEST (Automaton, KnownLines)
{
    struct Case { AutomataSettingsData settings; Values expected; };
    const Case cases[] = {
        { settingsFor ("ADD", "FINITE", 1), { 4, 11, 10, 7 } },
        { settingsFor ("ADD", "FINITE", 0), { 1, 3, 8, 2, 5 } },
        { settingsFor ("ADD", "FINITE", -1), { 2, 11, 4, 4, 10, 7 } },
        { settingsFor ("ADD", "FINITE", 5), {} },
        { settingsFor ("ADD", "FINITE", 3), { 0, 2 } },
        { settingsFor ("SUB", "FINITE", 1), { 2, 5, 6, 3 } },
        { settingsFor ("SUB", "FINITE", -1), { 2, 3, 6, 2, 4, 9 } },
        { settingsFor ("ADD", "FINITE", -1, 20, "1 3 8 2 5", 3, 14.0f), { 4, 9, 6, 2, 0, 5 } },
        { settingsFor ("ADD", "FINITE", -1, 20, "1 3 8 2 5", -2), { 2, 11, 4, 4, 10, 7 } },
        { settingsFor ("ADD", "PERIODIC", 1, 10), { 4, 11, 10, 7, 6, 4, 11, 10, 7, 6 } },
        { settingsFor ("ADD", "PERIODIC", -2, 10), { 2, 0, 11, 5, 11, 11, 8, 10, 11, 0 } },
        { settingsFor ("ADD", "PERIODIC", -2, 6, "1 3 8 2 5", -2), { 2, 5, 1, 8, 3, 0 } },
        { settingsFor ("SUB", "PERIODIC", 2, 7), { 3, 1, 9, 5, 6, 3, 1 } },
        // Any operation but "SUB" adds; the base stops at the first token that is no 32-bit integer.
        { settingsFor ("MUL", "FINITE", 1), { 4, 11, 10, 7 } },
        { settingsFor ("ADD", "FINITE", 0, 20, "13 -1 25"), { 1, 11, 1 } },
        { settingsFor ("ADD", "FINITE", 0, 20, "4, 5 6"), { 4 } },
        { settingsFor ("ADD", "FINITE", 0, 20, "7 99999999999 8"), { 7 } },
        // An empty base: no cells below, only the constraint's own above.
        { settingsFor ("ADD", "FINITE", 1, 20, "abc"), {} },
        { settingsFor ("ADD", "FINITE", 0, 20, ""), {} },
        { settingsFor ("ADD", "FINITE", -1, 20, "", 0, 14.0f), { 2 } },
        { settingsFor ("ADD", "PERIODIC", 1, 0, ""), {} },
    };
    for (auto& c : cases)
        EXPECT_EQ (AutomataSettingsView::computeResults (c.settings), c.expected)
            << c.settings.operationType << " " << c.settings.suiteType << " line " << c.settings.choosenLine
            << " column " << c.settings.columnConstraint << " \"" << c.settings.suite << "\"";
}

TEST (Automaton, RunsThatThrow)
{
    struct Case { AutomataSettingsData settings; const char* message; };
    const Case cases[] = {
        { settingsFor ("ADD", "FINITE", -2), Suite::tooFewAntecedents },
        { settingsFor ("SUB", "FINITE", -7), Suite::tooFewAntecedents },
        { settingsFor ("ADD", "PERIODIC", 1, 20, ""), Suite::emptySuite },
        { settingsFor ("ADD", "FINITE", 1, 20, "", 3), Suite::emptySuite },
        { settingsFor ("ADD", "FINITE", -1, 20, "", 3), Suite::emptySuite },
    };
    for (auto& c : cases)
    {
        try
        {
            AutomataSettingsView::computeResults (c.settings);
            ADD_FAILURE() << "no exception for line " << c.settings.choosenLine;
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ (e.what(), c.message);
        }
    }
    EXPECT_STREQ (Suite::tooFewAntecedents, "Pas assez d'ant\xc3\xa9" "c\xc3\xa9" "dents fix\xc3\xa9s");

    // Work without bound is refused before it starts.
    for (auto settings : { settingsFor ("ADD", "PERIODIC", 1001), settingsFor ("ADD", "PERIODIC", -1001),
                           settingsFor ("ADD", "PERIODIC", 1, 10001), settingsFor ("ADD", "PERIODIC", 1, -1),
                           settingsFor ("ADD", "FINITE", 1, 20, "1 2", 10001) })
        EXPECT_THROW (AutomataSettingsView::computeResults (settings), std::invalid_argument);
}

// Lines -2 .. 5 of both operations, finite and periodic, against lines built by the rule.
TEST (Automaton, ClosedFormFollowsTheLineRule)
{
    const std::vector<int> base { 1, 3, 8, 2, 5 };
    for (const char* operation : { "ADD", "SUB" })
    {
        const bool adding = juce::String (operation) == "ADD";
        for (int line = -2; line <= 5; ++line)
        {
            const auto periodic = AutomataSettingsView::computeResults (settingsFor (operation, "PERIODIC", line, 12));
            EXPECT_EQ (periodic, byLineRule (base, adding, line, 12, { 0, 0 }, 2)) << operation << " periodic " << line;

            if (line >= -1)
            {
                const int count = std::max (5 - line, 0);
                const auto finite = AutomataSettingsView::computeResults (settingsFor (operation, "FINITE", line));
                EXPECT_EQ (finite, byLineRule (base, adding, line, count, { 0 }, 2)) << operation << " finite " << line;
            }
        }
    }

    // Random bases, deeper lines and constraint columns.
    std::mt19937 random (99);
    for (int trial = 0; trial < 60; ++trial)
    {
        std::vector<int> randomBase ((size_t) (1 + random() % 7));
        juce::String text;
        for (auto& x : randomBase)
        {
            x = (int) (random() % 200) - 100;
            text << x << " ";
        }
        const bool adding = random() % 2 == 0;
        const int line = (int) (random() % 17) - 8;
        const int column = (int) (random() % 5);
        const int value = (int) (random() % 30);
        const int n = (int) randomBase.size();

        std::vector<int> columns;
        for (int k = 0; k < -line; ++k)
            columns.push_back (column <= n + k ? column : n + k);

        const auto settings = settingsFor (adding ? "ADD" : "SUB", "PERIODIC", line, 40, text.toRawUTF8(), column, (float) value);
        ASSERT_EQ (AutomataSettingsView::computeResults (settings), byLineRule (randomBase, adding, line, 40, columns, value))
            << (adding ? "ADD" : "SUB") << " \"" << text << "\" line " << line << " column " << column << " value " << value;
    }
}

// The run's cells, made line-wide, against each cell evaluated on its own.
TEST (Automaton, LineOfCellsEqualsSingleCells)
{
    for (auto operation : { Suite::adding, Suite::subtracting })
    {
        // The base has negative values and forty constraints, allowing lines down to -40 of both
        // operations.
        Suite suite ({ 5, -3, 7, 11, 2, 9, 4 }, operation);
        for (int k = 0; k < 40; ++k)
            suite.addConstraint ({ (k * 5) % 11, ModularInt (BigInt (k * 7 + 1), 12) });

        for (int line : { -40, -13, -1, 0, 1, 17, 64 })
        {
            // Every thirteenth of 300 cells is checked against evaluating that cell on its own.
            const auto cells = suite.terms (line, 300);
            for (int c = 0; c < 300; c += 13)
                ASSERT_EQ (cells[(size_t) c], suite.term (line, c).toInt()) << "line " << line << " cell " << c;
        }

        // Each constraint holds at its own cell.
        for (int k = 0; k < 40; ++k)
            EXPECT_EQ (suite.term (-(k + 1), (k * 5) % 11).toInt(), (k * 7 + 1) % 12);
    }
}
