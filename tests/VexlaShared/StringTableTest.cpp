// The widget's string tables: the committed template holds every key the code looks up, the German
// and French catalogues translate all of it with the same placeholders, the built widget shows them
// (sizes in the user's numeric conventions and the language's units), and the pseudo-locale makes
// every text longer and accented. Locales are compiled into a temporary folder (LOCPATH).
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = VEXLA_SOURCE_DIR;
const std::string kBinary = VEXLA_WIDGET_BINARY;

// MARK: Catalogues as text

struct Message {
    std::string id;
    std::string plural;                     // empty without a plural form
    std::vector<std::string> translations;  // msgstr, or msgstr[0], msgstr[1], ...
    std::vector<std::string> notes;         // the "#." lines: comments for translators
    bool fuzzy = false;

    [[nodiscard]] std::string key() const { return plural.empty() ? id : id + " | " + plural; }
};

// The text of a quoted catalogue line, its escapes undone.
std::string unquoted(std::string_view line) {
    const std::size_t first = line.find('"');
    const std::size_t last = line.rfind('"');
    std::string text;
    for (std::size_t i = first + 1; i < last; ++i) {
        if (line[i] == '\\' && i + 1 < last) {
            ++i;
            text += line[i] == 'n' ? '\n' : line[i] == 't' ? '\t' : line[i];
        } else {
            text += line[i];
        }
    }
    return text;
}

// The entries of a .po or .pot file, without its header (the entry of the empty id).
std::vector<Message> messages(const std::string& text) {
    std::vector<Message> found;
    Message current;
    std::string* field = nullptr;
    const auto finish = [&] {
        if (!current.id.empty()) found.push_back(current);
        current = Message{};
        field = nullptr;
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.empty()) {
            finish();
        } else if (line.starts_with("#.")) {
            current.notes.emplace_back(line.substr(2));
        } else if (line.starts_with("#,")) {
            current.fuzzy = current.fuzzy || line.find("fuzzy") != std::string_view::npos;
        } else if (line.starts_with("msgid_plural ")) {
            current.plural = unquoted(line);
            field = &current.plural;
        } else if (line.starts_with("msgid ")) {
            current.id = unquoted(line);
            field = &current.id;
        } else if (line.starts_with("msgstr")) {
            current.translations.push_back(unquoted(line));
            field = &current.translations.back();
        } else if (line.starts_with("\"") && field != nullptr) {
            *field += unquoted(line);
        }
    }
    finish();
    return found;
}

std::set<std::string> keys(const std::vector<Message>& entries) {
    std::set<std::string> found;
    for (const Message& entry : entries) found.insert(entry.key());
    return found;
}

// One placeholder of a text: "%@", "%lld", or either with a position ("%2$@").
struct Placeholder {
    std::size_t length = 0;
    std::optional<std::size_t> position;  // from 0
    std::string conversion;
};

// The placeholder at text[at] (a '%'), if one starts there.
std::optional<Placeholder> placeholderAt(std::string_view text, std::size_t at) {
    std::size_t cursor = at + 1;
    std::size_t number = 0;
    while (cursor < text.size() && text[cursor] >= '0' && text[cursor] <= '9') {
        number = number * 10 + static_cast<std::size_t>(text[cursor] - '0');
        ++cursor;
    }
    Placeholder found;
    if (cursor > at + 1) {
        if (cursor >= text.size() || text[cursor] != '$' || number == 0) return std::nullopt;
        found.position = number - 1;
        ++cursor;
    }
    for (const std::string_view conversion : {std::string_view("@"), std::string_view("lld")}) {
        if (text.substr(cursor).starts_with(conversion)) {
            found.conversion = conversion;
            found.length = cursor + conversion.size() - at;
            return found;
        }
    }
    return std::nullopt;
}

// The placeholders of a text by the argument each takes: "%@ of %@" and "%2$@ … %1$@" take the
// same two strings.
std::map<std::size_t, std::string> placeholders(std::string_view text) {
    std::map<std::size_t, std::string> found;
    std::size_t next = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') continue;
        if (const std::optional<Placeholder> placeholder = placeholderAt(text, at)) {
            found[placeholder->position.value_or(next)] = placeholder->conversion;
            if (!placeholder->position) ++next;
            at += placeholder->length - 1;
        }
    }
    return found;
}

// What a reader sees of a text: its placeholders left out.
std::string withoutPlaceholders(std::string_view text) {
    std::string kept;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::optional<Placeholder> placeholder =
            text[at] == '%' ? placeholderAt(text, at) : std::optional<Placeholder>();
        if (placeholder) {
            at += placeholder->length - 1;
        } else {
            kept += text[at];
        }
    }
    return kept;
}

// The length of what a reader sees of a text, in code points.
std::size_t visibleLength(std::string_view text) {
    const std::string kept = withoutPlaceholders(text);
    // Continuation bytes (10xxxxxx) start no code point.
    return static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
    }));
}

bool hasASCIILetter(std::string_view text) {
    const std::string kept = withoutPlaceholders(text);
    return std::any_of(kept.begin(), kept.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// MARK: Running the widget

hardening::ChildResult run(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment = {}) {
    hardening::ProgramOptions options;
    options.timeout = std::chrono::milliseconds(60000);
    options.environment = host_process::hostEnvironment();
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    return hardening::runProgram(argv, options);
}

// Every "text" of a layout dump, in document order.
void collectTexts(simdjson::dom::element node, std::vector<std::string>& texts) {
    std::string_view text;
    if (node["text"].get(text) == simdjson::SUCCESS) texts.emplace_back(text);
    simdjson::dom::array children;
    if (node["children"].get(children) == simdjson::SUCCESS) {
        for (simdjson::dom::element child : children) collectTexts(child, texts);
    }
}

std::vector<Message> committedTemplate() {
    return messages(host_process::fileContents(kSourceDir / "po" / "vexla-widget.pot"));
}

// One rendering of the widget, laid out as the host dumps it; the snapshot and the picture go to
// folder.
std::string renderedDump(const fs::path& folder, const std::string& family, const std::string& snapshotJSON,
                         const std::vector<std::string>& environment) {
    std::vector<std::string> argv{
        kBinary, "render", "--family", family, "--out", (folder / "widget.png").string(), "--layout", "-"};
    if (snapshotJSON.empty()) {
        argv.emplace_back("--empty");
    } else {
        const fs::path snapshot = folder / "widget.json";
        std::ofstream(snapshot, std::ios::binary) << snapshotJSON;
        argv.insert(argv.end(), {"--snapshot", snapshot.string()});
    }
    const hardening::ChildResult result = run(argv, environment);
    EXPECT_TRUE(result.exitedWith(0)) << result.err;
    return result.out;
}

// The texts of one rendering, in document order.
std::vector<std::string> renderedTexts(const fs::path& folder, const std::string& family,
                                       const std::string& snapshotJSON,
                                       const std::vector<std::string>& environment) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    std::vector<std::string> texts;
    if (parser.parse(renderedDump(folder, family, snapshotJSON, environment)).get(root) ==
        simdjson::SUCCESS) {
        collectTexts(root, texts);
    }
    return texts;
}

// Every element a reader meets in a layout dump, as "role label", in document order.
void collectElements(simdjson::dom::element node, std::vector<std::string>& elements) {
    std::string_view role;
    if (node["accessibility"]["role"].get(role) == simdjson::SUCCESS) {
        std::string_view label;
        const bool named = node["accessibility"]["label"].get(label) == simdjson::SUCCESS;
        elements.push_back(std::string(role) + (named ? " " + std::string(label) : ""));
    }
    simdjson::dom::array children;
    if (node["children"].get(children) == simdjson::SUCCESS) {
        for (simdjson::dom::element child : children) collectElements(child, elements);
    }
}

// German and French, compiled into a folder of the suite's own that LOCPATH names for the widget.
class TranslatedWidget : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        locales = new TemporaryFolder("vexla-string-tables");
        localesMade = true;
        for (const char* name : {"de_DE", "fr_FR"}) {
            const hardening::ChildResult made =
                run({"/usr/bin/localedef", "-i", name, "-f", "UTF-8",
                     (locales->path() / (std::string(name) + ".UTF-8")).string()});
            localesMade =
                localesMade && (made.exitedWith(0) || made.exitedWith(1));  // 1: made, with warnings
        }
    }
    static void TearDownTestSuite() {
        delete locales;
        locales = nullptr;
    }
    void SetUp() override {
        if (!localesMade) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 and fr_FR.UTF-8 here";
    }

    static std::vector<std::string> withLocales(std::vector<std::string> environment) {
        environment.push_back("LOCPATH=" + locales->path().string());
        return environment;
    }

    static inline TemporaryFolder* locales = nullptr;
    static inline bool localesMade = false;
    TemporaryFolder folder{"vexla-string-table-test"};
};

// MARK: The template and the catalogues

TEST(StringTables, TheTemplateHoldsEveryKeyTheCodeLooksUp) {
    if (!fs::exists("/usr/bin/xgettext")) GTEST_SKIP() << "xgettext is not installed";
    const TemporaryFolder folder("vexla-string-table-test");
    // Every source of the program, not only those the template is made from: a key in a file the
    // template forgets is a key no translator sees.
    std::vector<std::string> argv{(kSourceDir / "po" / "extract-messages.sh").string(),
                                  (folder.path() / "extracted.pot").string()};
    std::vector<std::string> sources;
    for (const char* top : {"Platform", "VexlaShared", "VexlaWidget"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / top)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
                sources.push_back(fs::relative(entry.path(), kSourceDir).string());
            }
        }
    }
    std::sort(sources.begin(), sources.end());
    argv.insert(argv.end(), sources.begin(), sources.end());
    const hardening::ChildResult extracted = run(argv);
    ASSERT_TRUE(extracted.exitedWith(0)) << extracted.err;
    const std::set<std::string> inCode =
        keys(messages(host_process::fileContents(folder.path() / "extracted.pot")));
    const std::set<std::string> committed = keys(committedTemplate());
    EXPECT_EQ(committed, inCode) << "run: cmake --build <build> --target pot";
    // The keys the views and the formatter are known to look up, so an extractor that finds nothing
    // cannot pass for an empty template.
    for (const char* key :
         {"Excellent", "Needs a tune-up", "%@ free", "%@ free of %@", "%@ of junk to clean", "Clean",
          "No junk right now", "Open Vexla to look for junk", "Open Vexla to check your Mac's health.",
          "Mac Health", "GB", "Zero KB", "byte | bytes"}) {
        EXPECT_TRUE(inCode.contains(key)) << key;
    }
}

TEST(StringTables, EveryTemplateEntryCarriesANoteForTranslators) {
    for (const Message& entry : committedTemplate()) {
        EXPECT_FALSE(entry.notes.empty()) << entry.key();
        if (!entry.notes.empty()) {
            EXPECT_NE(entry.notes.front().find("TRANSLATORS:"), std::string::npos) << entry.key();
        }
    }
}

TEST(StringTables, EveryCatalogueTranslatesTheWholeTemplateWithItsPlaceholders) {
    const std::vector<Message> pot = committedTemplate();
    for (const char* language : {"de", "fr"}) {
        SCOPED_TRACE(language);
        const std::vector<Message> catalogue =
            messages(host_process::fileContents(kSourceDir / "po" / (std::string(language) + ".po")));
        EXPECT_EQ(keys(catalogue), keys(pot))
            << "merge it: msgmerge --update po/" << language << ".po po/vexla-widget.pot";
        for (const Message& entry : catalogue) {
            SCOPED_TRACE(entry.key());
            EXPECT_FALSE(entry.fuzzy);
            // Both languages have two plural forms.
            EXPECT_EQ(entry.translations.size(), entry.plural.empty() ? 1U : 2U);
            for (const std::string& translation : entry.translations) {
                EXPECT_FALSE(translation.empty());
                EXPECT_EQ(placeholders(translation), placeholders(entry.id)) << translation;
            }
        }
    }
}

// MARK: The widget in each language

TEST_F(TranslatedWidget, ShowsItsLanguageAndTheUsersNumbers) {
    struct Language {
        const char* name;
        std::vector<std::string> environment;
    };
    // C by default; German from LANG alone; French from LC_ALL.
    const std::vector<Language> languages{
        {"C", {}}, {"de", {"LANG=de_DE.UTF-8"}}, {"fr", {"LC_ALL=fr_FR.UTF-8", "LANG=de_DE.UTF-8"}}};
    struct Case {
        const char* family;
        const char* snapshot;  // empty: no snapshot
        std::vector<std::string> c, german, french;
    };
    const std::vector<Case> cases{
        {"medium",
         R"({"date":"2026-03-02T09:41:00Z","healthScore":87,"issueCount":3,"safeJunk":6380000000,)"
         R"("diskTotal":994662584320,"diskFree":312400000000})",
         {"Good", "312.4 GB free of 994.66 GB", "6.38 GB of junk to clean", "Clean"},
         {"Gut", "312,4 GB von 994,66 GB frei", "6,38 GB Datenmüll zum Bereinigen", "Bereinigen"},
         {"Bon", "312,4 Go libres sur 994,66 Go", "6,38 Go de fichiers inutiles à nettoyer", "Nettoyer"}},
        {"medium",
         R"({"date":"2026-03-02T09:41:00Z","healthScore":60,"issueCount":3,"safeJunk":1,)"
         R"("diskTotal":1500000000000,"diskFree":999999})",
         {"Needs a tune-up", "1,000 KB free of 1.5 TB", "1 byte of junk to clean"},
         {"Wartung empfohlen", "1.000 KB von 1,5 TB frei", "1 Byte Datenmüll zum Bereinigen"},
         {"Entretien conseillé", "1\u202f000 Ko libres sur 1,5 To",
          "1 octet de fichiers inutiles à nettoyer"}},
        {"medium",
         R"({"date":"2026-03-02T09:41:00Z","healthScore":30,"issueCount":3,"diskTotal":999,"diskFree":0})",
         {"Needs attention", "Zero KB free of 999 bytes", "Open Vexla to look for junk"},
         {"Handlungsbedarf", "Null KB von 999 Bytes frei", "Öffne Vexla, um nach Datenmüll zu suchen"},
         {"Attention requise", "Zéro Ko libres sur 999 octets",
          "Ouvrez Vexla pour rechercher les fichiers inutiles"}},
        {"medium",
         R"({"date":"2026-03-02T09:41:00Z","healthScore":95,"issueCount":0,"safeJunk":0,)"
         R"("diskTotal":4000000000000,"diskFree":2500000000000})",
         {"Excellent", "2.5 TB free of 4 TB", "No junk right now"},
         {"Ausgezeichnet", "2,5 TB von 4 TB frei", "Zurzeit kein Datenmüll"},
         {"Excellent", "2,5 To libres sur 4 To", "Aucun fichier inutile pour l’instant"}},
        {"small",
         R"({"date":"2026-03-02T09:41:00Z","healthScore":95,"issueCount":0,"diskTotal":9,"diskFree":2})",
         {"Excellent", "2 bytes free"},
         {"Ausgezeichnet", "2 Bytes frei"},
         {"Excellent", "2 octets libres"}},
        {"small",
         "",
         {"Open Vexla to check your Mac's health."},
         {"Öffne Vexla, um den Zustand deines Mac zu prüfen."},
         {"Ouvrez Vexla pour vérifier la santé de votre Mac."}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < languages.size(); ++i) {
            SCOPED_TRACE(std::string(languages[i].name) + " " + c.family + " " + c.snapshot);
            const std::vector<std::string> texts =
                renderedTexts(folder.path(), c.family, c.snapshot, withLocales(languages[i].environment));
            const std::vector<std::string>& expected = i == 0 ? c.c : i == 1 ? c.german : c.french;
            for (const std::string& text : expected) {
                EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end())
                    << text << " in " << ::testing::PrintToString(texts);
            }
            // The brand is never translated.
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Vexla"), texts.end());
        }
    }
}

TEST_F(TranslatedWidget, ReadsOutInItsLanguage) {
    const std::vector<std::string> german = withLocales({"LANG=de_DE.UTF-8"});
    struct Case {
        const char* family;
        const char* snapshot;  // empty: no snapshot
        std::vector<std::string> elements;
    };
    const std::vector<Case> cases{
        {"medium",
         R"({"date":"2026-03-02T09:41:00Z","healthScore":87,"issueCount":3,"safeJunk":6380000000,)"
         R"("diskTotal":994662584320,"diskFree":312400000000})",
         {"container", "staticText 87", "staticText Gut", "staticText Vexla",
          "staticText 312,4 GB von 994,66 GB frei", "staticText 6,38 GB Datenmüll zum Bereinigen",
          "button Bereinigen"}},
        {"small",
         R"({"date":"2026-03-02T09:41:00Z","healthScore":30,"issueCount":3,"diskTotal":999,"diskFree":0})",
         {"container", "staticText Vexla", "staticText 30", "staticText Handlungsbedarf",
          "staticText Null KB frei"}},
        {"small",
         "",
         {"container", "staticText Vexla", "staticText Öffne Vexla, um den Zustand deines Mac zu prüfen."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.snapshot);
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        ASSERT_EQ(parser.parse(renderedDump(folder.path(), c.family, c.snapshot, german)).get(root),
                  simdjson::SUCCESS);
        std::vector<std::string> elements;
        collectElements(root, elements);
        EXPECT_EQ(elements, c.elements);
    }
}

TEST_F(TranslatedWidget, NamesItselfInItsLanguageWhereTheHostShowsIt) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, "Mac Health"}, {{"LANG=de_DE.UTF-8"}, "Mac-Zustand"}, {{"LANG=fr_FR.UTF-8"}, "Santé du Mac"}};
    for (const auto& [environment, name] : cases) {
        const hardening::ChildResult result = run({kBinary, "describe"}, withLocales(environment));
        ASSERT_TRUE(result.exitedWith(0)) << result.err;
        simdjson::dom::parser parser;
        std::string_view displayName;
        ASSERT_EQ(parser.parse(result.out)["displayName"].get(displayName), simdjson::SUCCESS) << result.out;
        EXPECT_EQ(displayName, name);
    }
}

// MARK: The pseudo-locale

TEST(StringTables, ThePseudoLocaleIsLongerAndAccented) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    const TemporaryFolder folder("vexla-string-table-test");
    const fs::path made = folder.path() / "pseudo.po";
    const hardening::ChildResult result =
        run({"/usr/bin/python3", (kSourceDir / "po" / "pseudolocalize.py").string(),
             (kSourceDir / "po" / "vexla-widget.pot").string(), made.string()});
    ASSERT_TRUE(result.exitedWith(0)) << result.err;
    const std::vector<Message> pseudo = messages(host_process::fileContents(made));
    EXPECT_EQ(keys(pseudo), keys(committedTemplate()));
    for (const Message& entry : pseudo) {
        SCOPED_TRACE(entry.key());
        ASSERT_EQ(entry.translations.size(), entry.plural.empty() ? 1U : 2U);
        const std::vector<std::string> sources = entry.plural.empty()
                                                     ? std::vector<std::string>{entry.id}
                                                     : std::vector<std::string>{entry.id, entry.plural};
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const std::string& translation = entry.translations[i];
            EXPECT_EQ(placeholders(translation), placeholders(sources[i])) << translation;
            if (!hasASCIILetter(sources[i])) {
                EXPECT_EQ(translation, sources[i]);  // the ring's bare number
                continue;
            }
            EXPECT_FALSE(hasASCIILetter(translation)) << translation;
            EXPECT_GE(static_cast<double>(visibleLength(translation)),
                      1.4 * static_cast<double>(visibleLength(sources[i])))
                << translation;
        }
    }
}

TEST(StringTables, ThePseudoLocaleReachesEveryTextOfTheWidget) {
    const TemporaryFolder folder("vexla-string-table-test");
    // The catalogue built beside the program, chosen through LANGUAGE as a tester would.
    const std::vector<std::string> pseudo{"LANG=C.UTF-8", "LANGUAGE=en@pseudo"};
    const std::string snapshot =
        R"({"date":"2026-03-02T09:41:00Z","healthScore":87,"issueCount":3,"safeJunk":6380000000,)"
        R"("diskTotal":994662584320,"diskFree":312400000000})";
    for (const std::string family : {"small", "medium"}) {
        for (const std::string& shown : {snapshot, std::string()}) {
            SCOPED_TRACE(family + " " + shown);
            const std::vector<std::string> english = renderedTexts(folder.path(), family, shown, {});
            const std::vector<std::string> accented = renderedTexts(folder.path(), family, shown, pseudo);
            ASSERT_EQ(accented.size(), english.size());
            for (std::size_t i = 0; i < english.size(); ++i) {
                if (english[i] == "Vexla" || !hasASCIILetter(english[i])) {
                    EXPECT_EQ(accented[i], english[i]);  // the brand and the score stay as they are
                } else {
                    EXPECT_FALSE(hasASCIILetter(accented[i])) << accented[i];
                    EXPECT_GT(visibleLength(accented[i]), visibleLength(english[i])) << accented[i];
                }
            }
        }
    }
}

}  // namespace
