// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

namespace ilvar {

class TIlvarDatabase;

// The registry of every database alive in the process. The process has one,
// Session(); a test may make its own to watch a session end.
//
// The session holds references: the program owns its databases. When a
// session ends while databases are still listed, it closes their datasets
// and lets them go, the last first, so that a database destroyed later
// touches no ended session.
class TIlvarSession {
 public:
  TIlvarSession() = default;
  ~TIlvarSession();
  TIlvarSession(const TIlvarSession&) = delete;
  TIlvarSession& operator=(const TIlvarSession&) = delete;

  const std::vector<TIlvarDatabase*>& Databases() const { return databases_; }
  // Add unless present / remove.
  void AddDatabase(TIlvarDatabase* database);
  void RemoveDatabase(TIlvarDatabase* database);

 private:
  std::vector<TIlvarDatabase*> databases_;
};

// The process's session: made at its first use (every database's creation
// uses it, so it is made before any database and ends after every database
// of static lifetime) and ended at program exit.
TIlvarSession& Session();

}  // namespace ilvar
