// NameList as the commands go through it: what they take out, set aside and leave the
// cursor at must keep the marks and the stored fields right.
#include "localfiles/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct NameListTest : ::testing::Test {
  void SetUp() override {
    ResetNameList();
    ClearPresentFlags();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 1; i <= NameListUsed(); i++) names.push_back(NameListEntry(i).str());
    return names;
  }
};

TEST_F(NameListTest, ATakenOutEntryTakesItsPresentFlagWithIt) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) AppendToNameList(ShortStr(name));
  presentFlags[0] = 1;  // A and C are in the directory shown, B is not
  presentFlags[2] = 1;
  RemoveFromNameList(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.TXT", "C.TXT"}));
  EXPECT_EQ(presentFlags[0], 0) << "B";
  EXPECT_EQ(presentFlags[1], 1) << "C";
  EXPECT_EQ(presentFlags[2], 0) << "past the list";
  for (int outside : {0, 3, -1}) RemoveFromNameList(outside);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B.TXT", "C.TXT"}));
}

TEST_F(NameListTest, AFullListTakesNoMoreAndItsCursorGoesPastTheLast) {
  for (int i = 1; i <= kNameListSize; i++)
    EXPECT_EQ(AppendToNameList(ShortStr("F" + std::to_string(i) + ".TXT")), i);
  EXPECT_EQ(AppendToNameList(ShortStr("ONE.MORE")), 0);
  EXPECT_EQ(NameListUsed(), kNameListSize);
  RewindNameList();
  int visited = 0;
  for (; NameListCursorInList(); AdvanceNameList()) visited++;
  EXPECT_EQ(visited, kNameListSize);
  EXPECT_EQ(NameListCursor(), kNameListSize + 1);
  EXPECT_TRUE(NameListAtCursor().empty());
}

// ALT-V sends the file it names: the marked names are neither sent nor changed by it, and
// they are back when it is done.
TEST_F(NameListTest, AListSetAsideIsNotUsedNotChangedAndComesBack) {
  for (const char* name : {"A.TXT", "B.TXT"}) AppendToNameList(ShortStr(name));
  {
    const SuspendedNameList suspended;
    EXPECT_FALSE(NameListInUse());
    EXPECT_FALSE(NameListEmpty()) << "the commands ask for names only for an empty list";
    EXPECT_EQ(NameListUsed(), 0);
    RemoveFromNameList(1);  // what a file sent from the list would do
    CommitStagedName();     // and a name recorded by a receive
    EXPECT_EQ(int16_t(savedState.nameListCount), -1) << "the state file's mark of it";
  }
  EXPECT_TRUE(NameListInUse());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

// A receive names its file in the list as the header comes; only a complete file counts.
TEST_F(NameListTest, AStagedNameCountsOnlyOnceCommitted) {
  AppendToNameList(ShortStr("FIRST.TXT"));
  StageNextName(ShortStr("HALF.TXT"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"FIRST.TXT"}));
  StageNextName(ShortStr("WHOLE.TXT"));
  CommitStagedName();
  EXPECT_EQ(Names(), (std::vector<std::string>{"FIRST.TXT", "WHOLE.TXT"}));
}

}  // namespace
