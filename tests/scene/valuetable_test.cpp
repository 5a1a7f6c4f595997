/*
 * Checks how a packed block of named values is parsed into the global gValueTable and how members
 * of its lists are then looked up by name. A test fills a writer, builds and loads the block, and
 * only then queries the table, using the indices the writer returned. Getters report doubtful
 * names through message boxes, which the platform object records, so many tests also check the
 * boxes. Other tests cut or patch the built bytes to see how much a failed parse leaves behind.
 * The last test does the same for region entries read from archive blocks and needs no value
 * table.
 */
#include "scene/level_fixture.h"

// The writer belongs to one test, but gValueTable is global, so a test has to load its own block
// before it queries anything.
class ValueTableTest : public LevelTest {
 protected:
  ValueTableWriter writer;

  bool Load() {
    Bytes bytes = writer.Build();
    return gValueTable.LoadBlock(bytes.data(), bytes.size());
  }
  // Drops bytes from the end only, so the counts near the front still promise the full content.
  // cut must not exceed the built size, since the subtraction is unsigned.
  bool LoadCut(size_t cut) {
    Bytes bytes = writer.Build();
    bytes.resize(bytes.size() - cut);
    return gValueTable.LoadBlock(bytes.data(), bytes.size());
  }
};

TEST_F(ValueTableTest, EntrySizesFollowTheTypes) {
  writer.Empty("e");
  writer.Raw(999, writer.Key("unknown"), Bytes());
  writer.Raw(-2, writer.Key("negative"), Bytes());
  writer.ListWithCount("none", 0);
  // A negative count is read as an empty list: it adds no member bytes and the load goes on with
  // the next value.
  writer.ListWithCount("negative list", -3);
  writer.Bool("b", true);
  writer.String("s", "text");
  writer.List("l", {5, 6});
  writer.Float("f", 2.5f);
  writer.Int("i", -7);
  // A value without payload takes 35 bytes. A list adds 4 for its count and 8 per member, so two
  // members give 35 + 4 + 16 = 55; "text" adds 4 letters and a zero, giving 40.
  EXPECT_EQ(writer.valueBytes.size(), 35u * 3 + 39 * 2 + 36 + 40 + 55 + 39 + 39);
  ASSERT_TRUE(Load());
  const auto& v = gValueTable.values;
  ASSERT_EQ(v.size(), 10u);
  // A type the loader has no payload for is kept with its number instead of being dropped, so the
  // indices of later values do not shift.
  EXPECT_EQ(v[1].type, 999);
  EXPECT_EQ(v[2].type, -2);
  EXPECT_TRUE(v[3].members.empty());
  EXPECT_TRUE(v[4].members.empty());
  EXPECT_TRUE(v[5].boolValue);
  EXPECT_EQ(v[6].stringValue, "text");
  EXPECT_EQ(v[7].members, (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(v[8].floatValue, 2.5f);
  EXPECT_EQ(v[9].intValue, -7);
  EXPECT_EQ(v[9].name, "i");
  // Only the field that the type names is filled.
  EXPECT_EQ(v[8].intValue, 0);
  EXPECT_EQ(v[9].floatValue, 0.0f);
}

TEST_F(ValueTableTest, NamesByKeyLaterEntryWinsAndUnknownKeysAreEmpty) {
  writer.AddNameEntry("First", 7);
  writer.AddNameEntry("Second", 7);
  writer.Raw(259, 7, Bytes{1, 0, 0, 0});
  writer.Raw(259, 8, Bytes{2, 0, 0, 0});
  // Members are indices into the table: 0 and 1 are the two raw values above, with keys 7 and 8.
  int32_t list = writer.List("list", {0, 1});
  ASSERT_TRUE(Load());
  EXPECT_EQ(gValueTable.values[0].name, "Second");
  EXPECT_EQ(gValueTable.values[1].name, "");
  // The second entry for key 7 replaced the first text, so nothing answers to the old name any
  // more.
  EXPECT_EQ(gValueTable.FindMember(list, "First"), nullptr);
  EXPECT_EQ(gValueTable.FindMember(list, "Second"), &gValueTable.values[0]);
}

TEST_F(ValueTableTest, DefaultsOfTheGettersWithoutBoxes) {
  int32_t list = writer.List("list", {});
  ASSERT_TRUE(Load());
  // The default depends on the name asked for, not just on the type: two of these flags are true
  // when missing, the other three false.
  EXPECT_TRUE(gValueTable.GetBool(list, "Visible"));
  EXPECT_TRUE(gValueTable.GetBool(list, "Shadow"));
  EXPECT_FALSE(gValueTable.GetBool(list, "AlwaysFace"));
  EXPECT_FALSE(gValueTable.GetBool(list, "Unlit"));
  EXPECT_FALSE(gValueTable.GetBool(list, "Tangible"));
  EXPECT_EQ(gValueTable.GetFloat(list, "Diffuse"), 1.0f);
  EXPECT_EQ(gValueTable.GetString(list, "Class"), "CInstance");
  EXPECT_EQ(gValueTable.GetString(list, "Mesh"), "");
  EXPECT_TRUE(platform.boxes.empty());
  // A list index outside the table is a list without members.
  EXPECT_TRUE(gValueTable.GetBool(55, "Visible"));
  EXPECT_TRUE(gValueTable.GetBool(-1, "Shadow"));
}

TEST_F(ValueTableTest, MembersAnswerWhateverTheirType) {
  // A braced list is evaluated left to right, so the members get indices 0 to 4 in the order
  // written and the list gets 5. Index 42 is past the table and must be skipped.
  int32_t list = writer.List("list", {writer.Int("Diffuse", 3), writer.Bool("visible", false),
                                      writer.Bool("Visible", false), writer.Bool("Visible", true),
                                      writer.String("Class", "CSky"), 42});
  ASSERT_TRUE(Load());
  // The result is 0 and not the default of 1, because a default applies only when no member has
  // the name.
  EXPECT_EQ(gValueTable.GetFloat(list, "Diffuse"), 0.0f);  // an Int member's float is 0
  EXPECT_FALSE(gValueTable.GetBool(list, "Visible"));      // the first member of the name
  EXPECT_EQ(gValueTable.FindMember(list, "visible"), &gValueTable.values[1]);
  EXPECT_EQ(gValueTable.GetString(list, "Class"), "CSky");
  EXPECT_TRUE(platform.boxes.empty());
}

// FindMember as the lookup reads: the members in order, compared by their names' texts.
const Value* FirstMemberByText(int32_t listIndex, std::string_view name) {
  // At gives null for an index outside the table, which covers both a bad list index and bad
  // members. This plain scan is the reference that FindMember must agree with.
  const Value* list = gValueTable.At(listIndex);
  if (!list) return nullptr;
  for (int32_t member : list->members) {
    const Value* value = gValueTable.At(member);
    if (value && value->name == name) return value;
  }
  return nullptr;
}

// Every list against every name, lists alternating so that no lookup follows one of its list.
void ExpectFirstMatchesEverywhere(size_t lists) {
  // Besides names the getters know, this holds near misses: another case, one letter short, one
  // letter more, and the empty name that values with an unnamed key carry.
  const char* names[] = {"Class",  "Diffuse", "Mesh",     "Visible", "AlwaysFace",
                         "Shadow", "Unlit",   "Tangible", "Height",  "visible",
                         "Visibl", "Shadows", "",         "Other",   "Property"};
  for (const char* name : names) {
    // Runs from -1 up to and including the table size, so an index just outside each end is tried
    // too. Values that are not lists are also asked.
    for (int32_t list = -1; list <= static_cast<int32_t>(lists); ++list) {
      SCOPED_TRACE(std::string(name) + " in list " + std::to_string(list));
      EXPECT_EQ(gValueTable.FindMember(list, name), FirstMemberByText(list, name));
    }
  }
  // The scene build's properties of one entry read at once, as the getters give them one by one.
  for (int32_t list = -1; list <= static_cast<int32_t>(lists); ++list) {
    SCOPED_TRACE("entry properties of list " + std::to_string(list));
    EntryProperties read = gValueTable.ReadEntryProperties(list);
    EXPECT_EQ(read.className, gValueTable.GetString(list, "Class"));
    EXPECT_EQ(read.diffuse, gValueTable.GetFloat(list, "Diffuse"));
    EXPECT_EQ(read.mesh, gValueTable.GetString(list, "Mesh"));
    EXPECT_EQ(read.visible, gValueTable.GetBool(list, "Visible"));
    EXPECT_EQ(read.alwaysFace, gValueTable.GetBool(list, "AlwaysFace"));
    EXPECT_EQ(read.shadow, gValueTable.GetBool(list, "Shadow"));
    EXPECT_EQ(read.unlit, gValueTable.GetBool(list, "Unlit"));
  }
}

TEST_F(ValueTableTest, IndexedNamesGiveTheFirstMatchOfTheTexts) {
  writer.AddNameEntry("Visible", 300);  // a second key for one text
  writer.AddNameEntry("Shadow", 301);
  writer.AddNameEntry("Unlit", 301);  // the later text wins for a key
  int32_t a = writer.Bool("Visible", false);
  int32_t b = writer.Raw(257, 300, Bytes{1});
  int32_t c = writer.Raw(257, 301, Bytes{1});
  int32_t d = writer.Raw(257, 999, Bytes{1});  // a key without a name: the empty name
  int32_t e = writer.Bool("visible", true);
  int32_t f = writer.String("Class", "CSky");
  int32_t g = writer.Float("Diffuse", 0.5f);
  int32_t h = writer.Int("Height", 4);
  int32_t m = writer.String("Mesh", "objects\\m");
  int32_t u = writer.Bool("AlwaysFace", true);
  int32_t s = writer.Bool("Shadow", false);
  // "Visible" must find b, not a: e differs in case, b comes next and shares the text through key
  // 300. The indices 9999 and -1 have to be passed over.
  int32_t first = writer.List("Property", {e, b, a, c, 9999, -1, d, f});
  writer.List("Property", {h, g, f, f, a, m, u, s});
  writer.List("Property", {});
  // Eleven values and three lists are written so far, so the next list gets index 14 and 15 lies
  // just past the table. The value pushed later lands on 15, and this member then resolves to it.
  int32_t pastTheTable = writer.valueCount + 1;
  int32_t last = writer.List("Property", {pastTheTable, c, a, g});
  ASSERT_TRUE(Load());
  ExpectFirstMatchesEverywhere(gValueTable.values.size());
  EXPECT_EQ(gValueTable.FindMember(first, "Visible"), &gValueTable.values[b]);
  EXPECT_EQ(gValueTable.FindMember(first, "Unlit"), &gValueTable.values[c]);

  // Renamed in place: the index follows once rebuilt, also for the list looked up last.
  EXPECT_EQ(gValueTable.FindMember(first, "Visible"), &gValueTable.values[b]);
  gValueTable.values[b].name = "Mesh";
  // The name was changed behind the index, so lookups by index need this call before they can see
  // it. With b now called "Mesh", "Visible" falls through to a.
  gValueTable.Reindex();
  EXPECT_EQ(gValueTable.FindMember(first, "Visible"), &gValueTable.values[a]);
  EXPECT_EQ(gValueTable.FindMember(first, "Mesh"), &gValueTable.values[b]);
  ExpectFirstMatchesEverywhere(gValueTable.values.size());

  // Values added directly, without Reindex: the texts are compared.
  Value extra;
  extra.name = "Height";
  gValueTable.values.push_back(extra);
  // The table has already grown here, so size minus one is the index of the new value.
  gValueTable.values[last].members.push_back(static_cast<int32_t>(gValueTable.values.size() - 1));
  ExpectFirstMatchesEverywhere(gValueTable.values.size());
  // The 0 is the new value's own number, not the result for a missing name: a miss would have
  // raised a box, and the next check finds none.
  EXPECT_EQ(gValueTable.GetInt(last, "Height"), 0);
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(ValueTableTest, NameComparisonIsCaseSensitive) {
  int32_t list = writer.List("list", {writer.Bool("visible", false)});
  ASSERT_TRUE(Load());
  // The member holds false, so true can only be the default for a missing "Visible".
  EXPECT_TRUE(gValueTable.GetBool(list, "Visible"));
}

TEST_F(ValueTableTest, UnknownNamesWarnButStillSearch) {
  int32_t list = writer.List("list", {writer.Bool("Lit", true), writer.Float("Gloss", 0.5f),
                                      writer.String("Texture", "wood")});
  ASSERT_TRUE(Load());
  EXPECT_TRUE(gValueTable.GetBool(list, "Lit"));
  EXPECT_EQ(gValueTable.GetFloat(list, "Gloss"), 0.5f);
  EXPECT_EQ(gValueTable.GetString(list, "Texture"), "wood");
  EXPECT_EQ(gValueTable.GetString(list, "Other"), "");
  // One box for each of the four lookups, including the three that found their member: the warning
  // concerns the name itself, not the outcome.
  ASSERT_EQ(platform.boxes.size(), 4u);
  for (const HeadlessPlatform::Box& box : platform.boxes) {
    EXPECT_EQ(box.text, "Warning: Valuetable name not known");
    EXPECT_EQ(box.title, "");
    EXPECT_EQ(box.style, kBoxOk | kBoxOwnedByMainWindow);
  }
}

TEST_F(ValueTableTest, GetIntWarnsOnceWhenTheNameIsMissing) {
  int32_t list = writer.List("list", {writer.Int("Layer", 4)});
  ASSERT_TRUE(Load());
  EXPECT_EQ(gValueTable.GetInt(list, "Layer"), 4);
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(gValueTable.GetInt(list, "Height"), 0);
  // A missing name gives 0 and a single box saying "not found", which differs from the "not known"
  // text of the other getters.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Warning: Valuetable name not found"});
  EXPECT_EQ(platform.boxes[0].style, kBoxOk | kBoxOwnedByMainWindow);
}

TEST_F(ValueTableTest, ACutBlockKeepsTheWholeValuesReadBeforeTheCut) {
  writer.Int("a", 1);
  writer.String("b", "long enough text");
  ASSERT_TRUE(Load());
  ASSERT_EQ(gValueTable.values.size(), 2u);
  // The second value takes 35 + 17 = 52 bytes, so a cut of at most 30 cannot reach the first one.
  // The size of 1 also shows that each load replaces the table rather than adding to it.
  for (size_t cut : {1, 8, 9, 20, 30}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(LoadCut(cut));
    ASSERT_EQ(gValueTable.values.size(), 1u);
    EXPECT_EQ(gValueTable.values[0].intValue, 1);
  }
  EXPECT_FALSE(LoadCut(writer.valueBytes.size() + 3));  // inside the header
  EXPECT_TRUE(gValueTable.values.empty());
  // The names are parsed ahead of the values, so both survive although no value was read.
  EXPECT_EQ(gValueTable.names.size(), 2u);
}

TEST_F(ValueTableTest, CountsBeyondTheBlockStopTheParse) {
  writer.Int("a", 1);
  Bytes bytes = writer.Build();
  // Counted back from the end, so the offset does not depend on how much room the names take.
  size_t valueCountOffset = bytes.size() - writer.valueBytes.size() - 13;
  // The loader must not rely on this count: it reads the one value that is there and then reports
  // failure.
  PatchU32(bytes, valueCountOffset, 0x7FFFFFFF);
  EXPECT_FALSE(gValueTable.LoadBlock(bytes.data(), bytes.size()));
  EXPECT_EQ(gValueTable.values.size(), 1u);

  PatchU32(bytes, 6, 0xFFFFFFFF);  // name count
  EXPECT_FALSE(gValueTable.LoadBlock(bytes.data(), bytes.size()));
  // The parse now stops at the names, before it reaches any value, so even the value kept a moment
  // ago is gone.
  EXPECT_TRUE(gValueTable.values.empty());

  writer = ValueTableWriter();
  // At 8 bytes per member this count asks for 0x80000000 bytes, more than a signed 32-bit size can
  // hold, so the bounds check has to cope with that product.
  writer.ListWithCount("list", 0x10000000);
  EXPECT_FALSE(Load());
  EXPECT_TRUE(gValueTable.values.empty());

  writer = ValueTableWriter();
  writer.Raw(261, writer.Key("s"), Bytes{'a', 'b'});  // text without its zero
  EXPECT_FALSE(LoadCut(8));
  EXPECT_TRUE(gValueTable.values.empty());
  EXPECT_FALSE(gValueTable.LoadBlock(nullptr, 0));
}

TEST(RegionEntries, OnlyWholeEntriesAreRead) {
  RegionEntry entry;
  // The field values are picked to expose conversions: a handle with its top bit set, a negative
  // index, and a flag of 9 that must not be reduced to 1.
  entry.objectHandle = 0x80000005;
  entry.nameSymbol = 77;
  entry.position = Vector3(1, 2, 3);
  entry.rotation = Vector3(0.5f, 0.25f, -1);
  entry.scale = 2;
  entry.propertiesIndex = -4;
  entry.hasProperties = 9;
  Bytes bytes = BuildRegion({entry, entry});
  ASSERT_EQ(bytes.size(), 4u + 2 * 44);

  GrfBuilder builder;
  builder.AddBlock(".region", bytes);
  // Leaves 91 of 92 bytes: 4 for the count, 44 for the first entry and 43 of the second, so one
  // whole entry remains whatever the stored count says.
  bytes.pop_back();
  builder.AddBlock(".cut", bytes);
  // Patches the shortened buffer, so this block also holds one whole entry while its count claims
  // over four billion.
  PatchU32(bytes, 0, 0xFFFFFFFF);
  builder.AddBlock(".huge", bytes);
  builder.AddBlock(".empty", {});
  GrfFile& archive = builder.Archive();

  EXPECT_EQ(RegionEntryCount(archive.blocks[0]), 2u);
  EXPECT_EQ(RegionEntryCount(archive.blocks[1]), 1u);
  EXPECT_EQ(RegionEntryCount(archive.blocks[2]), 1u);
  // An empty block lacks even the four count bytes and must give 0.
  EXPECT_EQ(RegionEntryCount(archive.blocks[3]), 0u);
  RegionEntry read;
  ASSERT_TRUE(ReadRegionEntry(archive.blocks[1], 0, read));
  EXPECT_FALSE(ReadRegionEntry(archive.blocks[1], 1, read));
  EXPECT_EQ(read.objectHandle, 0x80000005u);
  EXPECT_EQ(read.nameSymbol, 77u);
  EXPECT_EQ(read.position, Vector3(1, 2, 3));
  EXPECT_EQ(read.rotation, Vector3(0.5f, 0.25f, -1));
  EXPECT_EQ(read.scale, 2);
  EXPECT_EQ(read.propertiesIndex, -4);
  EXPECT_EQ(read.hasProperties, 9u);
}
