// storyc: compiles story scripts into the client's data files and the
// server's rules, lints them, and encrypts or decrypts single data files.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "net/payload/AesEncryptUtil.h"
#include "tools/storyc/PackageWriter.h"
#include "tools/storyc/Publisher.h"
#include "tools/storyc/ScriptParser.h"
#include "tools/storyc/StoryCompiler.h"
#include "tools/storyc/StoryGraph.h"
#include "tools/storyc/StoryLinter.h"
#include "tools/storyc/Spelling.h"
#include "tools/storyc/StorycSettings.h"

using namespace storyc;

namespace {

// Reads in binary mode so that the bytes reach encryption and decryption unchanged. On failure the
// output string is left as it was.
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Parses and compiles, collecting every diagnostic. False when there were errors.
bool CompileSource(const std::string& src, StoryScript& story, CompiledStory& compiled, Diagnostics& diagnostics)
{
    // Fills all three outputs whether or not it succeeds. Warnings alone do not make it fail.
    compiled = CompileScripts(src, story, diagnostics);
    return !diagnostics.HasErrors();
}

// The findings, then how many, on standard error.
void Report(const Diagnostics& diagnostics)
{
    // Warnings are printed even when the compile succeeds, but the summary follows only when there
    // are errors. Standard output stays free for what Graph and Where print.
    std::cerr << diagnostics.ToString();
    if (diagnostics.HasErrors())
        std::cerr << "storyc: " << diagnostics.Summary() << "\n";
}

// Compiles and reports every finding. False when there were errors.
bool CompileReported(const std::string& src, StoryScript& story, CompiledStory& compiled)
{
    // The findings are local and gone after the report, so this suits commands that need only the
    // verdict. Lint calls CompileSource itself because it goes on adding to them.
    Diagnostics diagnostics;
    bool ok = CompileSource(src, story, compiled, diagnostics);
    Report(diagnostics);
    return ok;
}

// Picks the singular for exactly one, so 0 gives "0 lines".
std::string Counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "3 chapters, 120 lines, 8 choices, 2 endings": what a clean lint looked at.
std::string StorySize(const StoryScript& story)
{
    // Every node counts as a line, including one that carries a choice, which is then counted
    // under both. Replies inside choices are not counted, and of the exits only those of kind
    // Ending are.
    size_t chapters = 0, lines = 0, choices = 0, endings = 0;
    for (const auto& chapter : story.chapters) {
        if (chapter.isRoot)
            continue;
        ++chapters;
        lines += chapter.nodes.size();
        for (const auto& node : chapter.nodes)
            choices += node.choice ? 1 : 0;
        for (const auto& exit : chapter.exits)
            endings += exit.kind == ScriptExit::Kind::Ending ? 1 : 0;
    }
    return Counted(chapters, "chapter", "chapters") + ", " + Counted(lines, "line", "lines") + ", "
        + Counted(choices, "choice", "choices") + ", " + Counted(endings, "ending", "endings");
}

// Returns 0 when done, 1 when the scripts have errors, and 2 when the settings cannot be loaded or
// the output cannot be written. Settings are loaded first, so a bad settings file stops the build
// before anything is compiled.
int Build(const std::string& src, const std::string& out, std::string server, const std::string& settingsPath, bool plain)
{
    // Stays without a value for a plain build, which is how PackageWriter is told that there is no
    // key.
    std::optional<std::string> key;
    if (!plain) {
        auto settings = StorycSettings::Load(settingsPath);
        if (!settings) {
            std::cerr << "storyc: " << settings.Error() << "\n";
            return 2;
        }
        key = settings->payloadKey;
    }
    StoryScript story;
    CompiledStory compiled;
    if (!CompileReported(src, story, compiled))
        return 1;
    // Puts the rules beside the output folder and not inside it: "dist/assets" gives
    // "dist/story-server".
    if (server.empty())
        server = (std::filesystem::path(out).parent_path() / "story-server").string();
    if (auto s = PackageWriter(key).Write(compiled, out, server); !s) {
        std::cerr << "storyc: " << s.Error() << "\n";
        return 2;
    }
    return 0;
}

// Prints the findings to standard output, as they are the result here. The return is 0 only when
// there are none at all; a single warning already gives 1.
int Lint(const std::string& src, const std::string& assets, const std::string& rigExt)
{
    StoryScript story;
    CompiledStory compiled;
    Diagnostics diagnostics;
    bool ok = CompileSource(src, story, compiled, diagnostics);
    // The linter reads the compiled data, so it runs only on a story without errors. It writes
    // into the same diagnostics, which puts compile warnings and lint findings into one report.
    if (ok) {
        StoryLinter linter(story, compiled, diagnostics);
        namespace fs = std::filesystem;
        // The list is looked for in the script folder, or beside a single script: "story" and
        // "story/one.story" both give "story/assets.list".
        std::string list = (fs::is_directory(src) ? fs::path(src) : fs::path(src).parent_path()).append("assets.list").string();
        // A folder given on the command line wins over the list. With neither, SetAssets is not
        // called and the linter leaves assets and rigs unchecked.
        if (!assets.empty())
            linter.SetAssets(StoryLinter::AssetsInFolder(assets), rigExt);
        else if (fs::exists(list))
            linter.SetAssets(StoryLinter::AssetsInList(list), rigExt);
        linter.Run();
    }
    std::cout << diagnostics.ToString();
    if (diagnostics.All().empty()) {
        std::cout << "ok: " << StorySize(story) << "\n";
        return 0;
    }
    std::cout << "storyc: " << diagnostics.Summary();
    if (!ok)
        std::cout << " (the other checks run once the errors are mended)";
    std::cout << "\n";
    return 1;
}

// Returns 1 for errors in the scripts and 2 when the output file cannot be written. Findings go to
// standard error, so the JSON can be piped on.
int Graph(const std::string& src, const std::string& output)
{
    StoryScript story;
    CompiledStory compiled;
    if (!CompileReported(src, story, compiled))
        return 1;
    std::string text = StoryGraph::Build(story, compiled).ToJson().dump(1) + "\n";
    if (output.empty()) {
        std::cout << text;
        return 0;
    }
    if (auto s = PackageWriter::WriteIfChanged(output, text); !s) {
        std::cerr << "storyc: " << s.Error() << "\n";
        return 2;
    }
    return 0;
}

// Where a label is: "CHAPTERID CONID" of a labelled line, or of the first
// line of a labelled chapter, for starting to read there.
int Where(const std::string& src, const std::string& label)
{
    StoryScript story;
    CompiledStory compiled;
    if (!CompileReported(src, story, compiled))
        return 1;
    // Accepts a line label with or without its mark: "#door" and "door" look for the same name.
    std::string name = label.rfind('#', 0) == 0 ? label.substr(1) : label;
    // Lines are tried before chapters, so a name used for both gives the line.
    if (auto node = compiled.nodeIds.find(name); node != compiled.nodeIds.end()) {
        std::cout << compiled.nodeChapter.at(name) << " " << node->second << "\n";
        return 0;
    }
    if (auto chapter = compiled.chapterIds.find(name); chapter != compiled.chapterIds.end()) {
        auto contents = compiled.contents.find(chapter->second);
        // A chapter can have an id and yet no line to start at, and front() on an empty list would
        // be undefined.
        if (contents == compiled.contents.end() || contents->second.empty()) {
            std::cerr << "storyc: chapter \"" << name << "\" has no lines to start at\n";
            return 1;
        }
        std::cout << chapter->second << " " << contents->second.front().conid << "\n";
        return 0;
    }
    // Gathers both kinds of label for the spelling hint. The views point into the keys of the
    // compiled maps, so those must stay unchanged while the list is in use.
    std::vector<std::string_view> known;
    for (const auto& [key, id] : compiled.nodeIds)
        known.emplace_back(key);
    for (const auto& [key, id] : compiled.chapterIds)
        known.emplace_back(key);
    std::cerr << "storyc: error: no line or chapter is labelled \"" << name << "\"" << DidYouMean(name, known) << "\n";
    return 1;
}

// Serves both the encrypt and the decrypt command. Unreadable settings or input and a failed write
// return 2; text that does not decrypt returns 1.
int Crypt(const std::string& file, const std::string& settingsPath, bool encrypt, const std::string& output)
{
    auto settings = StorycSettings::Load(settingsPath);
    if (!settings) {
        std::cerr << "storyc: " << settings.Error() << "\n";
        return 2;
    }
    std::string text;
    if (!ReadFile(file, text)) {
        std::cerr << "storyc: cannot read " << file << "\n";
        return 2;
    }
    // The cipher is given the hash of the configured key, not its text, so both directions have to
    // derive it the same way.
    auto key = AesEncryptUtil::GetHash(settings->payloadKey);
    std::string result;
    if (encrypt) {
        result = AesEncryptUtil::Encrypt(text, key);
    } else {
        // Line ends after the encrypted text, such as an editor may add, are not part of it and
        // must go before decrypting. Encrypting strips nothing, since there they belong to the
        // content.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        auto plain = AesEncryptUtil::Decrypt(text, key);
        if (!plain) {
            std::cerr << "storyc: " << file << ": " << plain.Error() << "\n";
            return 1;
        }
        result = plain.Value();
    }
    // The result is printed without an added newline, so redirecting it does not append to the
    // content.
    if (output.empty()) {
        std::cout << result;
        return 0;
    }
    if (auto s = PackageWriter::WriteIfChanged(output, result); !s) {
        std::cerr << "storyc: " << s.Error() << "\n";
        return 2;
    }
    return 0;
}

int Publish(const PublishRequest& request)
{
    auto published = Publisher::Publish(request);
    if (!published) {
        std::cerr << "storyc: error: " << published.Error() << "\n";
        return 1;
    }
    // An empty list is a success and not an error: the two builds hold nothing to bring readers up
    // to, so no package list is announced.
    if (published->empty()) {
        std::cout << "storyc: nothing changed between the two builds; nothing published\n";
        return 0;
    }
    for (const auto& p : published.Value())
        std::cout << "published " << p.resname << ": " << (p.ptype == 2 ? "data" : "resources") << " " << p.fromversion << " -> "
                  << p.resversion << ", " << p.files << " file(s), " << p.bytes << " bytes, md5 " << p.md5 << "\n";
    std::cout << "package list: " << (std::filesystem::path(request.outFolder) / "packages.json").string() << "\n";
    return 0;
}

} // namespace

// Declares the commands, lets CLI11 fill the variables and hands them to one of the functions
// above, whose return value becomes the exit code.
int main(int argc, char** argv)
{
    CLI::App app { "storyc: the story compiler" };
    // Exactly one command must be given. The chain of tests at the end relies on it, as do the
    // variables below that several commands share.
    app.require_subcommand(1);

    // CLI11 writes into these while parsing, so they must live until then. The defaults stay for
    // options that were not given, and an empty string stands for that in the tests further on.
    std::string src, out, server, settings, assets, rigExt = "rig", file, output;
    bool plain = false;

    auto* build = app.add_subcommand("build", "compile scripts into the packaged-assets tree and the server's rules");
    build->add_option("SRC", src, "script file or folder of .story files")->required();
    build->add_option("OUT", out, "packaged-assets folder to write")->required();
    // Not marked as required, because a plain build does without it. The condition is tested by
    // hand after parsing.
    build->add_option("--settings", settings, "settings file holding payloadKey");
    build->add_option("--server", server, "server story folder (default: OUT/../story-server)");
    build->add_flag("--plain", plain, "write the data files unencrypted");

    auto* lint = app.add_subcommand("lint", "report problems in the scripts with file:line");
    lint->add_option("SRC", src, "script file or folder")->required();
    lint->add_option("--assets", assets, "files-cache folder to check assets against (default: SRC/assets.list)");
    lint->add_option("--rig-extension", rigExt, "rig package extension without dot and platform letter");

    auto* graph = app.add_subcommand("graph", "print the story's graph (nodes, options, endings, what is reachable) as JSON");
    graph->add_option("SRC", src, "script file or folder")->required();
    graph->add_option("-o,--output", output, "write here instead of standard output");

    std::string label;
    auto* where = app.add_subcommand("where", "print the chapter id and line id of a labelled line or chapter");
    where->add_option("SRC", src, "script file or folder")->required();
    where->add_option("LABEL", label, "a line's #label or a chapter's label")->required();

    auto* enc = app.add_subcommand("encrypt", "encrypt a data file with the payload key");
    enc->add_option("FILE", file)->required();
    enc->add_option("--settings", settings)->required();
    enc->add_option("-o,--output", output, "write here instead of standard output");
    auto* dec = app.add_subcommand("decrypt", "decrypt a data file with the payload key");
    dec->add_option("FILE", file)->required();
    dec->add_option("--settings", settings)->required();
    dec->add_option("-o,--output", output, "write here instead of standard output");

    // The options write straight into the request, which then goes to Publish as it is.
    PublishRequest publish;
    auto* pub = app.add_subcommand("publish", "write the content packages that bring readers of one build up to a newer one");
    pub->add_option("OLD", publish.oldAssets, "packaged-assets folder readers have (the shipped build)")->required();
    pub->add_option("NEW", publish.newAssets, "packaged-assets folder of the new build")->required();
    pub->add_option("OUT", publish.outFolder, "the server's packages folder (its --resources folder + /packages)")->required();
    pub->add_option("--remark", publish.remark, "a note kept with the packages");

    // This macro returns from main by itself on a bad command line or a request for help, so the
    // code below sees only arguments that parsed.
    CLI11_PARSE(app, argc, argv);
    if (pub->parsed())
        return Publish(publish);
    if (build->parsed()) {
        // Caught here so that the message can name both ways out; Build would otherwise try to
        // load a file with an empty name.
        if (!plain && settings.empty()) {
            std::cerr << "storyc: build needs --settings FILE (or --plain)\n";
            return 2;
        }
        return Build(src, out, server, settings, plain);
    }
    if (lint->parsed())
        return Lint(src, assets, rigExt);
    if (graph->parsed())
        return Graph(src, output);
    if (where->parsed())
        return Where(src, label);
    if (enc->parsed())
        return Crypt(file, settings, true, output);
    // Decrypt is the one command left, since one was required and the others have returned. A new
    // command needs its own test above this line, or it would end up here.
    return Crypt(file, settings, false, output);
}
