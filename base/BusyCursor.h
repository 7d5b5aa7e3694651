// The busy cursor over every shown window while work holds the event loop
// (a photograph read, a search, an export). Nested ones share it; the
// normal cursor comes back when the last ends. The busy one is sent to the
// display at once, so that it is seen before the work starts.
#pragma once

class CBusyCursor {
 public:
  CBusyCursor();
  ~CBusyCursor();
  CBusyCursor(const CBusyCursor&) = delete;
  CBusyCursor& operator=(const CBusyCursor&) = delete;
  // Whether one is on (for tests).
  static bool Active();

  // The normal cursor back while a question is asked in the middle of busy
  // work (a message, a file chooser); the busy one again afterwards.
  class CPause {
   public:
    CPause();
    ~CPause();
    CPause(const CPause&) = delete;
    CPause& operator=(const CPause&) = delete;
  };
};
