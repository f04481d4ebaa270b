#pragma once

#include <QString>

// Which run of the program recorded an entry of the owed-work record. Two
// runs may share one cache folder (a second start on the same settings
// file): the work one of them still has under way (a record lock it holds,
// a save awaiting its answer) is its own to finish, and only what a run no
// longer running left is finished by another.
//
// Each run is known by a tag of its own, and holds an operating-system lock
// (flock) on a mark file of that tag beside the record for as long as it
// runs: the lock goes with the process however it ends, so a mark nobody
// holds is a run that ended. Marks of ended runs are removed as a run takes
// its own.
namespace OwedWorkRuns {

// 16 lower-case hex digits.
bool IsTag(const QString& tag);

// This run's tag in the current cache folder, its mark taken on first use;
// empty while there is no cache folder or the mark cannot be made (logged:
// the entries are then recorded as no running run's).
QString OwnTag();

// Whether the run of the tag is running: this one, or another that holds
// its mark. An empty tag (an entry of a version that recorded none) is no
// running run's; a mark that cannot be looked at counts as running, so
// nobody else's work is taken on a guess.
bool Running(const QString& tag);

// The program's normal end: this run's mark is taken away (a killed run's
// stays, unlocked, for the next run to sweep), and none is made after it.
void End();

} // namespace OwedWorkRuns
