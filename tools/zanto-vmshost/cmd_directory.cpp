// DIRECTORY [mask] with /COLUMNS=n, /WIDTH=FILENAME=n, /SIZE and /DATE.
#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "messages.h"
#include "vms_time.h"

namespace vmshost {

namespace {

const QualifierDef kColumns{"COLUMNS", 3};
const QualifierDef kWidth{"WIDTH", 1};
const QualifierDef kSize{"SIZE", 2};
const QualifierDef kDate{"DATE", 2};

bool NumberValue(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::stoi(text);
  return value >= low && value <= high;
}

}  // namespace

void DirectoryCommand(Session& session, const CommandLine& command) {
  if (!CheckCommand(session, command, {kColumns, kWidth, kSize, kDate}, 0, 1)) return;
  int columns = 4;
  int nameWidth = 19;
  if (const Qualifier* q = FindQualifier(command, kColumns)) {
    if (!q->hasValue) return Fail(session, kValReq);
    if (!NumberValue(q->value, 1, 20, columns)) return Fail(session, WithWord(kIvValue, q->value));
  }
  if (const Qualifier* q = FindQualifier(command, kWidth)) {
    // WIDTH=FILENAME=n; the other widths of VMS are not kept here
    if (!q->hasValue) return Fail(session, kValReq);
    size_t eq = q->value.find('=');
    std::string key = q->value.substr(0, eq);
    if (eq == std::string::npos || !Abbreviates(key, "FILENAME", 1) ||
        !NumberValue(q->value.substr(eq + 1), 1, 255, nameWidth))
      return Fail(session, WithWord(kIvValue, q->value));
  }
  const Qualifier* size = FindQualifier(command, kSize);
  const Qualifier* date = FindQualifier(command, kDate);
  bool withSize = size && !size->negated;
  bool withDate = date && !date->negated;

  OutLine(session, "");  // every listing, and every failure to list, begins so
  Located where;
  if (!LocateSpec(session, command.params.empty() ? "*.*;*" : command.params[0], true, where))
    return;
  FillDefaults(where.spec, "*", "*");
  std::vector<HostFile> files =
      SelectFiles(ListDirectory(where.diskDir), where.spec, VersionDefault::All);
  if (files.empty()) return Fail(session, kNoFiles);
  OutLine(session, "Directory " + DirectoryText(where.spec.directory));
  OutLine(session, "");
  bool details = withSize || withDate;
  if (details) columns = 1;  // sizes and dates need the width of a line
  std::string row;
  for (const HostFile& file : files) {
    std::string name = file.NameTypeVersion();
    if (!details) {
      // Names side by side in columns of the name width and a blank; a longer name
      // takes what it needs and the next name moves on to the next column.
      size_t cell = static_cast<size_t>(nameWidth) + 1;
      if (!row.empty()) row.append((row.size() / cell + 1) * cell - row.size(), ' ');
      row += name;
      if (row.size() / cell + 1 >= static_cast<size_t>(columns)) {
        OutLine(session, row);
        row.clear();
      }
      continue;
    }
    std::string rest;
    if (withSize) {
      char blocks[16];
      std::snprintf(blocks, sizeof blocks, "%7u", file.Blocks());
      rest += blocks;
    }
    if (withDate) rest += "  " + VmsTime(file.modified);
    if (static_cast<int>(name.size()) < nameWidth) {
      OutLine(session,
              name + std::string(static_cast<size_t>(nameWidth) - name.size(), ' ') + rest);
    } else {
      // The name fills its field: the rest follows on a line of its own.
      OutLine(session, name);
      OutLine(session, std::string(static_cast<size_t>(nameWidth), ' ') + rest);
    }
  }
  if (!row.empty()) OutLine(session, row);
  OutLine(session, "");
  // As VMS ends a listing: the totals, with the blocks when sizes were asked for, and
  // nothing after them.
  std::string total =
      "Total of " + std::to_string(files.size()) + (files.size() == 1 ? " file" : " files");
  if (withSize) {
    uint64_t blocks = 0;
    for (const HostFile& file : files) blocks += file.Blocks();
    total += ", " + std::to_string(blocks) + (blocks == 1 ? " block" : " blocks");
  }
  OutLine(session, total + ".");
  EndCommand(session);
}

}  // namespace vmshost
