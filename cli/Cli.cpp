/*
 * Turns a command line into a series of document conversions. Parser fills an Invocation from the
 * arguments or returns a usage error before any source is opened; Main then puts the sources
 * through RunConversion one after another, and one that fails doesn't stop those after it.
 * StreamFiles stands between a run and the file service shared by all of them, so that the engine
 * meets standard input, standard output and -f as ordinary files and save modes. The sources of
 * one call are tied together by the map of save files already written, which keeps a later source
 * from replacing an earlier one's document.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/ConsoleMessages.h"
#include "engine/ConversionRun.h"
#include "engine/Paths.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"
#include "platform/Unicode.h"

namespace kovrin::cli {

namespace {

constexpr std::string_view kVersion = "kovrin-convert 1.0\n";

constexpr std::string_view kHelp =
    "使い方: kovrin-convert [OPTIONS] SOURCE...\n"
    "テキストファイル SOURCE に HTML のタグを追加して保存します。\n"
    "\n"
    "  -o, --output PATH   保存ファイルのパス (SOURCE が一つのときだけ)。省略すると SOURCE と\n"
    "                      同じフォルダーで、ファイル名の最後の \".\" より前に \".html\" を付け\n"
    "                      たもの。先頭のほかに \".\" のない名前では名前の後に付ける\n"
    "  --no-frame          文書の枠 (html, head, body) を付けない\n"
    "  --title TEXT        TEXT の title 要素を付ける (TEXT が空なら付けない)\n"
    "  --charset NAME      meta 要素の文字コード: auto (既定。SOURCE の先頭のバイトから判定した\n"
    "                      もの、判定できなければ utf-8)、utf-8、shift_jis、euc-jp、iso-2022-jp、\n"
    "                      none (meta 要素を付けない)\n"
    "  --css HREF          HREF のスタイルシートへの link 要素を付ける\n"
    "  --no-p              段落を <p> で囲まない\n"
    "  --no-br             改行に <br> を付けない\n"
    "  --escape            本文の < > & を文字として表示する (&lt; &gt; &amp; にする)。\n"
    "                      すべての改行に <br> を付ける\n"
    "  --links             本文の http:// と https:// のアドレスをリンクにする\n"
    "  --ruby              本文のルビ (｜漢字《かんじ》、漢字《かんじ》) を <ruby> にする\n"
    "  -f, --force         既存の保存ファイルを確認せずに置き換える\n"
    "  --no-sync           保存ファイルをディスクに書き出すのを待たない (捨てる出力向け。\n"
    "                      停電などで直前に保存した文書が失われることがある)\n"
    "  -h, --help          この説明を表示する\n"
    "  --version           バージョンを表示する\n"
    "  --                  以降の引数をすべて SOURCE とする\n"
    "\n"
    "SOURCE が \"-\" なら標準入力を読み、-o がなければ標準出力に書きます。\"-o -\" は標準\n"
    "出力に書きます。同じ呼び出しのほかの SOURCE が書いた保存ファイルには書きません。\n"
    "\n"
    "本文はバイトのまま写します。ただし UTF-8 の BOM は写さず、UTF-16 (BOM 付き) の SOURCE は\n"
    "UTF-8 にして書き、meta 要素は utf-8 とします。改行は SOURCE の最初の改行 (CR LF、LF、CR) に\n"
    "合わせます。文字コードが euc-jp か utf-8 ならすべての改行に、ほかは Shift_JIS として読んだ\n"
    "ときの改行に <br> を付けます。--escape、--links、--ruby は本文を meta 要素の文字コード\n"
    "(ないときは Shift_JIS) の文字として読み、書き換えます。\n"
    "\n"
    "保存ファイルが既にあるとき、-f がなければ端末で上書きしてよいか尋ねます。\n"
    "標準入力が端末でないとき (または SOURCE が \"-\" のとき) はそのファイルを残し、\n"
    "その SOURCE は変換しません。\n"
    "\n"
    "終了ステータス:\n"
    "  0  すべての SOURCE を変換した\n"
    "  1  変換できなかった SOURCE がある (ほかの SOURCE は変換を試みる)\n"
    "  2  使い方の誤り (何も変換しない)\n";

constexpr std::string_view kHelpHint = "詳しくは「kovrin-convert --help」を見てください。\n";

// The encodings the meta element can name, in the order of the engine's index.
constexpr std::array<std::string_view, 4> kCharsets = {"iso-2022-jp", "shift_jis", "euc-jp", "utf-8"};
// These two names are accepted by --charset beside the encodings; they are handled before the
// table, as they have no index in it.
constexpr std::string_view kNoCharset = "none";
constexpr std::string_view kFoundCharset = "auto";

// The page declares the encoding found in the source, utf-8 where its bytes can't tell: every
// ASCII byte reads the same in it, and it is what most texts are written in today.
void DeclareFoundEncoding(ConversionOptions& options) {
    options.charCode = true;
    options.charCodeFromSource = true;
    options.charCodeIndex = static_cast<std::int32_t>(Encoding::Utf8);
}

// The options as the window opens, but for the encoding the page declares: the one found.
ConversionOptions DefaultOptions() {
    ConversionOptions options;
    DeclareFoundEncoding(options);
    return options;
}

enum class Option {
    Output,
    NoFrame,
    Title,
    Charset,
    Css,
    NoP,
    NoBr,
    Escape,
    Links,
    Ruby,
    Force,
    NoSync,
    Help,
    Version
};

// One row of the option table. Both option forms are looked up in it, and takesValue decides
// whether the parser reads a value.
struct OptionSpec {
    Option option;
    char shortName;  // '\0': long form only
    std::string_view longName;
    bool takesValue;
};

// A new option needs an enumerator, a row here, a case in Parser::Apply and a line in kHelp. The
// array size has to grow with the rows: too small doesn't compile, while too large leaves a blank
// row whose empty long name "--=x" would match.
constexpr std::array<OptionSpec, 14> kOptions = {{
    {Option::Output, 'o', "output", true},
    {Option::NoFrame, '\0', "no-frame", false},
    {Option::Title, '\0', "title", true},
    {Option::Charset, '\0', "charset", true},
    {Option::Css, '\0', "css", true},
    {Option::NoP, '\0', "no-p", false},
    {Option::NoBr, '\0', "no-br", false},
    {Option::Escape, '\0', "escape", false},
    {Option::Links, '\0', "links", false},
    {Option::Ruby, '\0', "ruby", false},
    {Option::Force, 'f', "force", false},
    {Option::NoSync, '\0', "no-sync", false},
    {Option::Help, 'h', "help", false},
    {Option::Version, '\0', "version", false},
}};

enum class Action { Convert, Help, Version };

// As SOURCE standard input, as the save path standard output.
constexpr std::string_view kStandardStream = "-";

// The run's files, with the standard streams in them: the SOURCE "-" is standard input, read when
// the run opens it, and where the document goes to standard output the run's save path is empty,
// which names no file.
class StreamFiles final : public FileService {
public:
    StreamFiles(FileService& files, bool toStandardOutput, bool durable, bool force)
        : files_(files), toStandardOutput_(toStandardOutput), durable_(durable), force_(force) {}

    bool FileExists(const std::filesystem::path& path) override {
        // Standard input counts as present without being touched; it is read in OpenRead.
        if (IsStandardInput(path)) return true;
        return Accounted(files_.FileExists(path));
    }

    std::unique_ptr<SourceFile> OpenRead(const std::filesystem::path& path) override {
        if (!IsStandardInput(path)) return Accounted(files_.OpenRead(path));
        // This branch doesn't go through Accounted, so an earlier account is cleared here before
        // last_ is handed over.
        last_.reset();
        return platform::SpoolStandardInput(last_);
    }

    // -f replaces whatever is at the save path when the new file takes its place, a file made
    // there during the run included.
    std::unique_ptr<SaveFile> Create(const std::filesystem::path& path, const SourceFile& source,
                                     SaveMode mode) override {
        // Both tests are needed: "-o ''" also gives an empty save path, but with toStandardOutput_
        // false, and goes to the file service like any other path.
        if (toStandardOutput_ && path.empty()) return platform::StandardOutputFile(durable_);
        return Accounted(files_.Create(path, source, force_ ? SaveMode::Replace : mode));
    }

    std::optional<FileFailure> LastFailure() const override { return last_; }

private:
    // Compares the path as written, so "./-" is not standard input and is the way to name a file
    // called "-".
    static bool IsStandardInput(const std::filesystem::path& path) { return path == kStandardStream; }

    // Passes on what the file service answered, taking its account of a failure.
    template <typename Result>
    Result Accounted(Result result) {
        // A null file and a plain false from FileExists both count as a failure here. Success
        // leaves last_ as it was, so LastFailure has a meaning only right after a call that
        // failed.
        if (!result) last_ = files_.LastFailure();
        return result;
    }

    FileService& files_;
    bool toStandardOutput_;
    bool durable_;
    bool force_;
    std::optional<FileFailure> last_;
};

// What the command line asks for.
struct Invocation {
    Action action = Action::Convert;
    ConversionOptions options = DefaultOptions();
    // Unset when -o was not given, which is different from -o with an empty value: only the unset
    // case makes Main propose a path or choose standard output for the source "-".
    std::optional<std::filesystem::path> output;
    bool force = false;
    bool durable = true;
    std::vector<std::string> sources;
};

// Folds A to Z only and leaves other bytes alone, whatever the locale. The sizes are compared
// first because std::equal is given no end for b and would read past a shorter one.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Reads the arguments from left to right with one cursor, next_, which the option methods also
// move when they take the following argument as a value. It keeps only a view of the arguments, so
// they have to outlive it.
class Parser {
public:
    explicit Parser(std::span<const std::string> args) : args_(args) {}

    // Reads every argument; the usage error, if any, is returned and nothing is to be done.
    std::optional<std::string> Parse(Invocation& invocation) {
        invocation_ = &invocation;
        bool optionsEnded = false;
        // The loop header has no increment because next_ may advance by one or two arguments in a
        // pass.
        for (next_ = 0; next_ < args_.size();) {
            const std::string& arg = args_[next_++];
            std::optional<std::string> error;
            // An argument shorter than two characters is a source, which covers both "-" and an
            // empty one. After "--" everything is a source, but "-" still stands for standard
            // input there.
            if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
                invocation.sources.push_back(arg);
            } else if (arg == "--") {
                optionsEnded = true;
            } else if (arg[1] == '-') {
                error = LongOption(std::string_view(arg).substr(2));
            } else {
                error = ShortOptions(std::string_view(arg).substr(1));
            }
            // The first error ends the parse and leaves the invocation partly filled, so a caller
            // must not use it then.
            if (error) return error;
            // --help and --version act at once, whatever follows them.
            if (invocation.action != Action::Convert) return std::nullopt;
        }
        // These checks wait until every argument is read, because options may stand after the
        // sources: "a.txt b.txt -o c.html" is refused only here.
        if (invocation.sources.empty()) return "SOURCE がありません。";
        if (invocation.output && invocation.sources.size() > 1) {
            return "-o, --output は SOURCE が一つのときだけ使えます。";
        }
        // Standard input can be read through only once, so a second "-" would have nothing left to
        // convert.
        if (std::count(invocation.sources.begin(), invocation.sources.end(), kStandardStream) > 1) {
            return "標準入力 (-) を SOURCE にできるのは一度だけです。";
        }
        return std::nullopt;
    }

private:
    // Splits at the first "=", so "--title=a=b" gives the name "title" and the value "a=b".
    // Without one, find returns npos and substr takes the whole body as the name. Names must match
    // in full; abbreviations are unknown options.
    std::optional<std::string> LongOption(std::string_view body) {
        const auto equals = body.find('=');
        const std::string_view name = body.substr(0, equals);
        const auto known = std::find_if(kOptions.begin(), kOptions.end(),
                                        [&](const OptionSpec& s) { return s.longName == name; });
        const std::string shown = "--" + std::string(name);
        if (known == kOptions.end()) return "不明なオプションです: " + shown;
        if (!known->takesValue) {
            if (equals != std::string_view::npos) return "オプション " + shown + " は値を取りません。";
            return Apply(known->option, {});
        }
        // A value after "=" is used even if empty: "--title=" sets an empty title and doesn't take
        // the next argument.
        if (equals != std::string_view::npos) return Apply(known->option, body.substr(equals + 1));
        if (next_ == args_.size()) return "オプション " + shown + " には値が必要です。";
        // The next argument is taken whatever it looks like, so "--title --no-p" sets the title
        // "--no-p" and leaves p on.
        return Apply(known->option, args_[next_++]);
    }

    // A cluster of short options, as in "-fo out.html" or "-oout.html".
    std::optional<std::string> ShortOptions(std::string_view cluster) {
        for (std::size_t i = 0; i < cluster.size(); ++i) {
            const char c = cluster[i];
            const auto known = std::find_if(kOptions.begin(), kOptions.end(),
                                            [&](const OptionSpec& s) { return s.shortName == c; });
            const std::string shown = std::string("-") + c;
            // The rows without a short form hold '\0', so a NUL character in the cluster would
            // match the first of them if it weren't refused here.
            if (c == '\0' || known == kOptions.end()) return "不明なオプションです: " + shown;
            if (known->takesValue) {
                // An option with a value ends the cluster. In "-fo out.html", f is applied, o is
                // the last letter and the next argument is its value; in "-oout.html" the value is
                // the rest, "out.html". An "=" is not special here: "-o=x" gives "=x".
                if (i + 1 < cluster.size()) return Apply(known->option, cluster.substr(i + 1));
                if (next_ == args_.size()) return "オプション " + shown + " には値が必要です。";
                return Apply(known->option, args_[next_++]);
            }
            if (auto error = Apply(known->option, {})) return error;
            // Letters after -h are not looked at: "-hx" shows the help, while "-xh" fails at x.
            if (invocation_->action != Action::Convert) return std::nullopt;
        }
        return std::nullopt;
    }

    // Applies one option to the invocation; value is empty and unused for those that take none.
    // Options are applied in the order given, so a repeated one overwrites what came before. Only
    // Charset can return an error.
    std::optional<std::string> Apply(Option option, std::string_view value) {
        Invocation& inv = *invocation_;
        switch (option) {
            case Option::Output:
                inv.output = text::PathFromUtf8OrReplace(value);
                break;
            case Option::NoFrame:
                inv.options.tagHeader = false;
                break;
            case Option::Title:
                // An empty text gives no title element, as the window's empty box does.
                inv.options.title = true;
                inv.options.titleText = std::string(value);
                break;
            case Option::Charset:
                return Charset(value);
            case Option::Css:
                inv.options.css = true;
                inv.options.cssHref = std::string(value);
                break;
            case Option::NoP:
                inv.options.tagP = false;
                break;
            case Option::NoBr:
                inv.options.tagBr = false;
                break;
            case Option::Escape:
                inv.options.escape = true;
                break;
            case Option::Links:
                inv.options.links = true;
                break;
            case Option::Ruby:
                inv.options.ruby = true;
                break;
            case Option::Force:
                inv.force = true;
                break;
            case Option::NoSync:
                inv.durable = false;
                break;
            case Option::Help:
                inv.action = Action::Help;
                break;
            case Option::Version:
                inv.action = Action::Version;
                break;
        }
        return std::nullopt;
    }

    // Sets the fields that together decide the meta element, so the last --charset wins over the
    // defaults and over earlier ones. Case is ignored: "EUC-JP" matches kCharsets[2] and gives
    // charCodeIndex 2.
    std::optional<std::string> Charset(std::string_view name) {
        ConversionOptions& options = invocation_->options;
        if (EqualsIgnoringAsciiCase(name, kFoundCharset)) {
            DeclareFoundEncoding(options);
            return std::nullopt;
        }
        // Cleared for each name but "auto"; left on from the defaults, it would still ask for the
        // encoding found in the source.
        options.charCodeFromSource = false;
        if (EqualsIgnoringAsciiCase(name, kNoCharset)) {
            options.charCode = false;
            return std::nullopt;
        }
        for (std::size_t i = 0; i < kCharsets.size(); ++i) {
            if (EqualsIgnoringAsciiCase(name, kCharsets[i])) {
                options.charCode = true;
                options.charCodeIndex = static_cast<std::int32_t>(i);
                return std::nullopt;
            }
        }
        return "不明な文字コードです: " + std::string(name) +
               " (auto、utf-8、shift_jis、euc-jp、iso-2022-jp、none のどれか)";
    }

    std::span<const std::string> args_;
    std::size_t next_ = 0;
    Invocation* invocation_ = nullptr;
};

}  // namespace

// Returns the exit status: kUsageError before anything is converted, kAllConverted if each run
// succeeded or only help or the version was asked for, and kSomeNotConverted otherwise. Errors and
// questions go to err, which keeps out free for help and version text.
int Main(std::span<const std::string> args, std::istream& in, bool inIsTerminal, std::ostream& out,
         std::ostream& err) {
    Invocation invocation;
    if (const auto error = Parser(args).Parse(invocation)) {
        err << kProgramName << ": " << *error << '\n' << kHelpHint << std::flush;
        return kUsageError;
    }
    if (invocation.action == Action::Help) {
        out << kHelp << std::flush;
        return kAllConverted;
    }
    if (invocation.action == Action::Version) {
        out << kVersion << std::flush;
        return kAllConverted;
    }

    // Standard input that holds a document holds no answers.
    const bool readsStandardInput = std::find(invocation.sources.begin(), invocation.sources.end(),
                                              kStandardStream) != invocation.sources.end();
    // -f is tested first, so it holds even where nobody can be asked. A question needs a terminal
    // on standard input that isn't also the document; otherwise existing files are kept.
    const Overwrite overwrite = invocation.force                      ? Overwrite::Replace
                                : inIsTerminal && !readsStandardInput ? Overwrite::Ask
                                                                      : Overwrite::Keep;
    ConsoleMessages console(err, in, overwrite);
    const text::SystemTextEncoder encoder;
    const auto files = platform::MakeFileService({invocation.durable, {}});
    // The save files this call has written, by identity (so any name of one is found), and the
    // sources they were written for: one look-up a source, however many came before.
    std::unordered_map<platform::FileIdentity, std::filesystem::path, platform::FileIdentityHash> written;
    bool allConverted = true;
    for (const std::string& arg : invocation.sources) {
        const std::filesystem::path source = text::PathFromUtf8OrReplace(arg);
        // With -o its value alone decides, so "- -o out.html" reads standard input and writes a
        // file. Without it, only the source "-" goes to standard output.
        const bool toStandardOutput =
            invocation.output ? *invocation.output == kStandardStream : arg == kStandardStream;
        const std::filesystem::path save = toStandardOutput    ? std::filesystem::path()
                                           : invocation.output ? *invocation.output
                                                               : ProposeSavePath(source);
        // The save path is identified before the run, while the file an earlier source wrote is
        // still there. The look-up is skipped as long as nothing has been written, which is always
        // so for the first source.
        const std::optional<platform::FileIdentity> saveIdentity =
            written.empty() || toStandardOutput ? std::nullopt : platform::IdentifyFile(save);
        // Two sources can lead to one save path: "a.txt" and "a.md" both propose "a.html". The
        // second is then refused, with -f too, since -f is not consulted here; the loop goes on
        // with the next source.
        if (const auto earlier = saveIdentity ? written.find(*saveIdentity) : written.end();
            earlier != written.end()) {
            err << kProgramName << ": " << text::Utf8FromPathOrReplace(source) << ": 保存ファイル "
                << text::Utf8FromPathOrReplace(save) << " には "
                << text::Utf8FromPathOrReplace(earlier->second) << " を変換して書いたので、上書きしません。\n"
                << std::flush;
            allConverted = false;
            continue;
        }
        // Made anew for each source, as the output target can differ and a failure noted for one
        // source must not be reported for another.
        StreamFiles streams(*files, toStandardOutput, invocation.durable, invocation.force);
        const RunEnd end = RunConversion(source, save, invocation.options, console, streams, encoder);
        if (end == RunEnd::NoSource) {
            // The window stays silent on an empty source box; here an empty SOURCE is an argument
            // that names no file, and a script is told so.
            console.Show({MessageKind::SourceMissing, source, Buttons::Ok});
        }
        // Identified only after the run, because the document may have replaced an older file and
        // the path then names a different one. If the file can't be identified, it is not recorded
        // and later sources aren't checked against it.
        if (end == RunEnd::Succeeded && !toStandardOutput) {
            if (const auto identity = platform::IdentifyFile(save)) written.emplace(*identity, source);
        }
        // Any other end counts against the exit status, including the source refused above and one
        // whose path was empty; a later success doesn't restore it.
        allConverted = allConverted && end == RunEnd::Succeeded;
    }
    return allConverted ? kAllConverted : kSomeNotConverted;
}

}  // namespace kovrin::cli
