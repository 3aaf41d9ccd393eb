#ifndef SORBENTINE_BUILDVARIANT_H
#define SORBENTINE_BUILDVARIANT_H

// Which of the three programs this library is compiled for. The steps whose behaviour differs
// between the programs keep their versions side by side and choose one with this constant.
enum class Build { Sorbentine = 0, SorbentineC = 1, SorbentineD = 2 };

inline constexpr Build thisBuild = Build(SORBENTINE_BUILD);

#endif
