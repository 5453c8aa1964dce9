// Creating a table: its DBF file, its memo file when a field needs one, its production MDX with
// the described tags and its NDX files, all new and empty. The files appear in that order, each
// created exclusively; when any step fails, every file this creation made is removed again and
// nothing it did not make is touched.
#pragma once
#include <cstdint>

#include "abi/table_desc.h"

struct CreateRequest {
  void* database;  // expands names; null: the engine's default database (temporary tables)
  TableDesc* desc;
  uint16_t optionCount;
  const FieldDesc* optionDescs;
  const uint8_t* optionRecord;
  uint32_t sourceLangDriver;  // the language driver of the table a creation copies, 0 for none
  bool replace;               // an existing table of the name is removed first
  bool temporary;
};

// Creates the table of request.desc. A temporary table takes a name no file has (from "TEMP000"
// for an empty name), claimed by its exclusive creation and never made room for by removing
// files, and so do its unnamed NDX indexes (from "TEMP000.NDX"); its full path is written back
// to desc->name and the final index names into the descriptions. tablePath (kMaxPath + 1
// bytes, may be null) receives the table's full path. Without replace an existing table file
// answers ErrFileAccess, as does a memo or production index file left without its table.
Result CreateTableFiles(const CreateRequest& request, char* tablePath);

// Adds the indexes of the descriptions to the existing table at tablePath (its fields and
// language driver given) as empty tags and NDX files, with the options "LEVEL", "MDX BLOCK
// SIZE" and "MEMO FILE BLOCK SIZE"; uniqueNames makes each index name unique first. When one
// fails, those this call added are removed again. On success *production becomes 1 when a tag
// of the table's production index was added, and tagFlags[i] (fieldCount words) 1 when one was
// added on field i under the field's own name; both keep what they held otherwise. A protected
// table's key (four words, or null) enciphers the new index files.
Result AddTableIndexes(const char* tablePath, const FieldDesc* fields, uint16_t fieldCount, uint32_t langDriver,
                       const uint8_t* descs, uint16_t descCount, uint16_t optionCount, const FieldDesc* optionDescs,
                       const uint8_t* optionRecord, bool uniqueNames, uint16_t* production, uint16_t* tagFlags,
                       const uint16_t* tableKey = nullptr);
