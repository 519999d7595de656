#include "harness/compat/common/sections.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "harness/compat/common/report.hpp"
#include "harness/failure.hpp"

namespace unittest::compat {

namespace {

struct Node {
  std::string name;
  Node* parent = nullptr;
  bool generator = false;
  std::size_t index = 0;  ///< a generator's value
  std::size_t count = 0;  ///< a generator's values
  bool done = false;
  long enteredChildIn = -1;  ///< the run in which a child section was entered
  long pendingIn = -1;       ///< the run in which work below it was left
  std::vector<std::unique_ptr<Node>> children;

  Node* child(std::string_view childName, bool isGenerator) {
    for (const auto& node : children)
      if (node->name == childName && node->generator == isGenerator) return node.get();
    children.push_back(std::make_unique<Node>());
    Node* node = children.back().get();
    node->name = std::string(childName);
    node->parent = this;
    node->generator = isGenerator;
    return node;
  }
};

/// The sections of the test that runs in this thread.
struct Tracker {
  Node root;
  long run = 0;
  std::vector<Node*> open;  ///< entered this run, innermost last
  Node* current() { return open.empty() ? &root : open.back(); }
};

thread_local Tracker* tracker = nullptr;

/// Ends `node` as the run leaves it; `early` when a failure or an exception
/// leaves it, which ends that innermost section for good.
void close(Tracker& t, Node& node, bool early) {
  const bool pending = node.pendingIn == t.run;
  if (node.generator) {
    if (!pending && node.index + 1 < node.count) {
      ++node.index;
      node.children.clear();
      node.parent->pendingIn = t.run;
    } else if (pending) {
      node.parent->pendingIn = t.run;
    }
    return;
  }
  const bool innermost = node.enteredChildIn != t.run;
  node.done = early ? innermost || !pending : !pending;
  if (!node.done) node.parent->pendingIn = t.run;
  if (early && innermost && node.parent != &t.root) node.parent->pendingIn = t.run;
}

void closeUntil(Tracker& t, const Node* last, bool early) {
  while (!t.open.empty()) {
    Node* node = t.open.back();
    t.open.pop_back();
    close(t, *node, early);
    if (node == last) return;
  }
}

}  // namespace

void runSections(const std::function<void()>& body) {
  Tracker t;
  Tracker* const outer = tracker;
  tracker = &t;
  struct Restore {
    Tracker* outer;
    ~Restore() { tracker = outer; }
  } restore{outer};
  do {
    ++t.run;
    t.open.clear();
    bool early = false;
    try {
      body();
    } catch (const detail::EndTest& end) {
      if (end.skipped) throw;
      early = true;  // a fatal failure: only this run ends
    } catch (...) {
      // Reported here, as the harness would, so that the next runs happen.
      early = true;
      failWithCurrentException();
    }
    closeUntil(t, nullptr, early);
  } while (t.root.pendingIn == t.run);
}

bool enterSection(std::string_view name) {
  if (tracker == nullptr) return true;  // outside a test of sections: a plain block
  Tracker& t = *tracker;
  Node* parent = t.current();
  Node* node = parent->child(name, false);
  if (node->done) return false;
  if (parent->enteredChildIn == t.run) {
    parent->pendingIn = t.run;
    return false;
  }
  parent->enteredChildIn = t.run;
  t.open.push_back(node);
  return true;
}

void leaveSection() {
  if (tracker == nullptr) return;
  Tracker& t = *tracker;
  // Left by an exception when one is on its way out through the section.
  const bool early = std::uncaught_exceptions() > 0;
  Node* section = nullptr;
  for (auto it = t.open.rbegin(); it != t.open.rend(); ++it) {
    if (!(*it)->generator) {
      section = *it;
      break;
    }
  }
  closeUntil(t, section, early);
}

std::size_t generatorIndex(std::string_view place, std::size_t count) {
  if (tracker == nullptr || count == 0) return 0;
  Tracker& t = *tracker;
  Node* node = t.current()->child(place, true);
  node->count = count;
  t.open.push_back(node);
  return std::min(node->index, count - 1);
}

std::string sectionPath() {
  std::string path;
  if (tracker == nullptr) return path;
  for (const Node* node : tracker->open) {
    if (node->generator) continue;
    if (!path.empty()) path += " / ";
    path += node->name;
  }
  return path;
}

}  // namespace unittest::compat
