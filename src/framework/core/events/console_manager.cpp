/*
 * Turns a command line into a word and arguments, tries the built-in commands, then asks the
 * handlers and joins their replies. While a dispatch runs, mDispatching sends additions and
 * removals to the pending sets, so that they do not change mHandlers under the loop; the next
 * Dispatch() applies them. Handlers hold a plain pointer back to the console, which the destructor
 * clears.
 */
#include "framework/core/events/console_manager.h"

#include <cctype>
#include <string>
#include <utility>

namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Strips blanks only, so tabs stay. For two blanks, "ab" and a blank, first is 2 and the last
// letter is at 3, which gives a length of 2.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

VConsoleManager::VConsoleManager(std::function<void(int)> exitGame, lua_State* mainState)
    : mExitGame(std::move(exitGame)), mMainState(mainState) {
  if (mMainState) PublishAsCommand(mMainState, true);
}

VConsoleManager::~VConsoleManager() {
  if (mMainState) PublishAsCommand(mMainState, false);
  // Handlers that outlive the console stay unregistered. A handler removed
  // during a dispatch may be gone already; one added since is there.
  const auto leave = [this](ICommandHandler* handler) {
    if (handler->mConsole == this) handler->mConsole = nullptr;
  };
  for (ICommandHandler* handler : mHandlers)
    if (mPendingRemovals.count(handler) == 0) leave(handler);
  for (ICommandHandler* handler : mPendingAdditions) leave(handler);
}

void VConsoleManager::AddHandler(ICommandHandler* handler) {
  if (!handler) return;
  if (mDispatching) {
    mPendingAdditions.insert(handler);
  } else {
    mHandlers.insert(handler);
  }
}

void VConsoleManager::RemoveHandler(ICommandHandler* handler) {
  if (!handler) return;
  if (mDispatching) {
    mPendingRemovals.insert(handler);
    // A handler that joined and left within the same dispatch must not be inserted later, when it
    // may no longer exist.
    mPendingAdditions.erase(handler);
  } else {
    mHandlers.erase(handler);
  }
}

TString VConsoleManager::Dispatch(const TString& word, const std::vector<TString>& arguments) {
  // Removals go first, so a handler that left and joined again during the last dispatch ends up
  // registered.
  for (ICommandHandler* handler : mPendingRemovals) mHandlers.erase(handler);
  for (ICommandHandler* handler : mPendingAdditions) mHandlers.insert(handler);
  mPendingRemovals.clear();
  mPendingAdditions.clear();

  TString reply;
  // A built-in command ends here: the handlers never see it and the reply has no count line.
  if (HandleBuiltin(word, arguments, reply)) return reply;
  mDispatching = true;
  int count = 0;
  // The set is ordered by pointer, so replies do not follow the order of registration.
  for (ICommandHandler* handler : mHandlers) {
    // A handler removed during this dispatch may already be destroyed.
    if (mPendingRemovals.count(handler) || !handler->IsEnabled()) continue;
    TString own;
    if (!handler->HandleCommand(word, arguments, own)) continue;
    ++count;
    if (own.Length() != 0) reply += own + '\n';
  }
  mDispatching = false;
  // The count includes handlers that took the command silently: two takers, one answering "ok",
  // give "ok" and then "Handled 2 times."; with no taker it says 0.
  reply += TString::Format("Handled %i times.\n", count);
  return reply;
}

// Compares without regard to case; returning true keeps the command from the handlers.
bool VConsoleManager::HandleBuiltin(const TString& word, const std::vector<TString>&, TString&) {
  const std::string lower = Lower(word.CStr());
  if (lower == "close") return true;
  if (lower == "kill") {
    if (mExitGame) mExitGame(0);
    return true;
  }
  return false;
}

// Cuts one argument per round from the front of the rest: say "a b" c gives a b, then c. A quote
// counts only at the start of an argument; one that is never closed takes the remainder of the
// line, and an empty pair gives an empty argument.
std::vector<TString> VConsoleManager::SplitArguments(const TString& line) {
  const std::string text = line.CStr();
  std::vector<TString> arguments;
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) return arguments;
  std::string rest = text.substr(blank + 1);
  while (true) {
    rest = Trim(rest);
    if (rest.empty()) break;
    size_t end;
    std::string argument;
    if (rest[0] == '"') {
      end = rest.find('"', 1);
      argument = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    } else {
      end = rest.find(' ');
      argument = rest.substr(0, end);
    }
    arguments.emplace_back(argument.c_str());
    if (end == std::string::npos) break;
    rest = rest.substr(end + 1);
  }
  return arguments;
}

TString VConsoleManager::DoCommandString(const TString& line) {
  if (line.Length() == 0) return TString("VConsoleManager: Invalid Command\n");
  const std::string text = line.CStr();
  const std::string word = text.substr(0, text.find(' '));
  return Dispatch(TString(word.c_str()), SplitArguments(line));
}
