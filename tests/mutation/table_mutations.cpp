/*
 * Loads fixture tables into memory and damages copies of their bytes; nothing is written back to
 * disk. The loader puts the table file first in each set and its companions after it, and the
 * damage code relies on that order to tell them apart. A mutation draws kinds of damage from the
 * caller's generator and applies them one after another to the same bytes, so a later kind reads
 * header lengths an earlier one may have changed. Each applied kind adds a piece of text to the
 * report.
 */
#include "table_mutations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bytes_at.h"

namespace mutation {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTableDirs[] = {"peer", "dbf", "index", "langdrivers"};
constexpr uint32_t kDbfBlock = 4096;  // the block size the driver reads most tables in
constexpr uint32_t kPage = 512;       // memo and index blocks and pages

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text after the last dot, without the dot and with its case kept, so "memo3.dbt" would not
// match a search for "DBT".
std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

// Each kind of damage tests what it needs before it writes, so one that returns an empty text has
// changed no byte, though it may have used up random numbers. Keep that order when adding a kind,
// because the caller counts an empty text as nothing done.
class Damage {
 public:
  Damage(Table* t, std::mt19937_64& random) : t_(*t), random_(random) {}

  // A number in [0, n), 0 when n is 0.
  uint64_t Below(uint64_t n) { return n ? std::uniform_int_distribution<uint64_t>(0, n - 1)(random_) : 0; }
  uint8_t AnyByte() { return static_cast<uint8_t>(Below(256)); }
  template <typename T, size_t N>
  T OneOf(const T (&choices)[N]) {
    // Each entry is equally likely, so a value listed twice comes up twice as often.
    return choices[Below(N)];
  }

  Bytes& Dbf() { return t_.files[0].bytes; }
  TableFile* Companion(const char* extension) {
    // Starts at 1 because entry 0 is the table file itself.
    for (size_t i = 1; i < t_.files.size(); ++i)
      if (Extension(t_.files[i].name) == extension) return &t_.files[i];
    return nullptr;
  }
  TableFile* Memo() {
    TableFile* m = Companion("DBT");
    return m ? m : Companion("FPT");
  }
  TableFile* Index() { return Companion("MDX"); }

  // Read from the bytes on every call, so it follows earlier damage and may point past the end of
  // the file. Below 12 bytes the two length words are not both there and the answer is 0.
  uint32_t HeaderLength() { return Dbf().size() >= 12 ? LoadLe16(Dbf(), 8) : 0; }
  uint32_t RecordLength() { return Dbf().size() >= 12 ? LoadLe16(Dbf(), 10) : 0; }

  // One kind of damage; an empty text when it does not apply to the table.
  std::string Once() {
    switch (Below(9)) {
      case 0: return HeaderBytes();
      case 1: return DescriptorByte();
      case 2: return Cut();
      case 3: return InflatedCount();
      case 4: return InflatedLength();
      case 5: return MemoLength();
      case 6: return MemoReference();
      case 7: return RecordBytes();
      default: return IndexBytes();
    }
  }

 private:
  std::string Name(const TableFile& f) { return f.name; }

  std::string HeaderBytes() {
    TableFile& f = Below(4) == 0 && Memo() ? *Memo() : t_.files[0];
    Bytes& b = f.bytes;
    // The extent is never beyond the file, and for a table it covers at least the first 32 bytes,
    // even when damage has made the header length smaller.
    const size_t extent = &f == &t_.files[0] ? std::min<size_t>(b.size(), std::max<uint32_t>(HeaderLength(), 32))
                                             : std::min<size_t>(b.size(), kPage);
    if (extent == 0) return "";
    std::string what = Name(f) + ": header bytes";
    for (uint64_t n = 1 + Below(4); n > 0; --n) {
      const size_t at = Below(extent);
      // Half the time a random byte, otherwise a single flipped bit, which keeps the value close
      // to a plausible one.
      b[at] = Below(2) ? AnyByte() : static_cast<uint8_t>(b[at] ^ (1u << Below(8)));
      what += " " + std::to_string(at);
    }
    return what;
  }

  std::string DescriptorByte() {
    // Whole 32-byte descriptors after the 32-byte header start: a header length of 97 gives 65 /
    // 32 = 2.
    const uint32_t descriptors = HeaderLength() > 32 ? (HeaderLength() - 32) / 32 : 0;
    if (descriptors == 0 || Dbf().size() < 64) return "";
    // Offsets 11 and 16, the field's type letter and width, are listed twice to be hit more often.
    const size_t at = 32 + 32 * Below(descriptors) + OneOf({0u, 5u, 10u, 11u, 11u, 16u, 16u, 17u, 21u, 31u});
    // The header length may claim more descriptors than a cut file still holds.
    if (at >= Dbf().size()) return "";
    const uint8_t letters[] = {'C', 'N', 'F', 'D', 'L', 'M', 'G', 'B', 'X', 'Q', 0, 0x0D};
    const uint8_t widths[] = {0, 1, 4, 5, 8, 9, 10, 19, 20, 21, 254, 255};
    const size_t within = (at - 32) % 32;
    Dbf()[at] = within == 11 ? OneOf(letters) : within == 16 || within == 17 ? OneOf(widths) : AnyByte();
    return "descriptor byte " + std::to_string(at) + " = " + std::to_string(Dbf()[at]);
  }

  // At a block boundary of the file, or at a record boundary of the table, or just beside one.
  std::string Cut() {
    const uint64_t which = Below(10);
    // Six in ten go to the table, three to the memo file and one to the index. Without a memo file
    // its share goes to the index, and without an index the table takes what is left.
    TableFile& f = which < 6 ? t_.files[0] : which < 9 && Memo() ? *Memo() : Index() ? *Index() : t_.files[0];
    Bytes& b = f.bytes;
    if (b.empty()) return "";
    size_t at = 0;
    if (&f == &t_.files[0] && RecordLength() && Below(2)) {
      // The extra one makes the end of the last whole record a possible cut: a header of 97,
      // records of 20 and a file of 300 bytes give 11 choices, from 97 to 297.
      const uint64_t records = b.size() > HeaderLength() ? (b.size() - HeaderLength()) / RecordLength() + 1 : 1;
      at = HeaderLength() + Below(records) * RecordLength();
    } else {
      const uint32_t block = &f == &t_.files[0] ? (Below(2) ? kDbfBlock : kPage) : kPage;
      at = Below(b.size() / block + 1) * block;
    }
    const int64_t cut = static_cast<int64_t>(at) +
                        OneOf({int64_t{0}, int64_t{0}, int64_t{0}, int64_t{-1}, int64_t{1}, int64_t{-2}, int64_t{5}});
    // Without this test resize could lengthen the file with zeros instead of cutting it.
    if (cut < 0 || static_cast<size_t>(cut) >= b.size()) return "";
    b.resize(static_cast<size_t>(cut));
    return Name(f) + ": cut at " + std::to_string(cut);
  }

  std::string InflatedCount() {
    if (Dbf().size() < 8) return "";
    const uint32_t count = LoadLe32(Dbf(), 4);
    // Only the header's count changes, not the records. The sums wrap in 32 bits, so a count of
    // 0xFFFFFFFF plus 1 becomes 0.
    const uint32_t counts[] = {
        count + 1,  count + 1 + static_cast<uint32_t>(Below(1000)), count * 2 + 1, 80000000, 0x7FFFFEFF,
        0xFFFFFFFF, static_cast<uint32_t>(Below(0x100000000))};
    const uint32_t value = OneOf(counts);
    StoreLe32(&Dbf(), 4, value);
    return "record count " + std::to_string(value);
  }

  std::string InflatedLength() {
    if (Dbf().size() < 12) return "";
    const size_t at = Below(2) ? 8 : 10;
    const uint32_t now = LoadLe16(Dbf(), at);
    const uint32_t lengths[] = {now + 1, now + 32, now * 2, 0xFFFF, static_cast<uint32_t>(Below(0x10000)), now - 1};
    // Keeps the low 16 bits: 0x9000 doubled is stored as 0x2000, and 0 less 1 as 0xFFFF.
    const uint16_t value = static_cast<uint16_t>(OneOf(lengths));
    StoreLe16(&Dbf(), at, value);
    return std::string(at == 8 ? "header" : "record") + " length " + std::to_string(value);
  }

  std::string MemoLength() {
    TableFile* m = Memo();
    // 24 bytes cover the header fields written below, the furthest being the two bytes at 20.
    if (!m || m->bytes.size() < 24) return "";
    Bytes& b = m->bytes;
    // The two memo formats differ in byte order: FPT numbers are stored big-endian, DBT numbers
    // little-endian.
    const bool fpt = Extension(m->name) == "FPT";
    const uint32_t huge[] = {0xFFFFFFFF, 0x7FFFFFF8, static_cast<uint32_t>(b.size()), 0, 7, 9};
    switch (Below(4)) {
      case 0: {  // the length in a value's header (DBT4, FPT), or a level-3 value's end marks gone
        // Skips the first page, which holds the file header. In a file of 1536 bytes the pages
        // drawn are 1 to 3, and page 3 starts at the end of the file, so the next test turns it
        // down.
        const size_t at = kPage * (1 + Below(b.size() / kPage)) + 4;
        if (at + 4 > b.size()) return "";
        const uint32_t value = OneOf(huge);
        fpt ? StoreBe32(&b, at, value) : StoreLe32(&b, at, value);
        return m->name + ": value length at " + std::to_string(at) + " = " + std::to_string(value);
      }
      case 1: {
        size_t erased = 0;
        for (uint8_t& c : b)
          if (c == 0x1A && Below(2)) c = 'x', ++erased;
        return m->name + ": " + std::to_string(erased) + " end marks erased";
      }
      case 2: {  // the block size
        const uint16_t sizes[] = {0, 1, 7, 8, 16, 33, 512, 0xFFFF};
        const uint16_t value = OneOf(sizes);
        fpt ? StoreBe16(&b, 6, value) : StoreLe16(&b, 20, value);
        return m->name + ": block size " + std::to_string(value);
      }
      default: {  // the next free block
        const uint32_t value = OneOf(huge);
        fpt ? StoreBe32(&b, 0, value) : StoreLe32(&b, 0, value);
        return m->name + ": next free block " + std::to_string(value);
      }
    }
  }

  std::string MemoReference() {
    const uint32_t headerLength = HeaderLength(), recordLength = RecordLength();
    if (!recordLength || Dbf().size() <= headerLength + recordLength) return "";
    std::vector<uint32_t> offsets;  // of the memo, OLE and binary fields in a record
    // Offsets start at 1, after the deleted flag, and grow by each field's width: fields of 8 and
    // 5 bytes put a following memo field at 14. The walk ends at the 0x0D mark, the header's end
    // or the file's end, whichever comes first.
    for (uint32_t d = 32, offset = 1; d + 32 <= headerLength && d + 32 <= Dbf().size() && Dbf()[d] != 0x0D; d += 32) {
      const uint8_t letter = Dbf()[d + 11];
      if ((letter == 'M' || letter == 'G' || letter == 'B') && Dbf()[d + 16] == 10) offsets.push_back(offset);
      offset += Dbf()[d + 16];
    }
    if (offsets.empty()) return "";
    const uint64_t records = (Dbf().size() - headerLength) / recordLength;
    const size_t at = headerLength + Below(records) * recordLength + offsets[Below(offsets.size())];
    // Damaged widths or lengths can place the field beyond the file, so the ten bytes are checked
    // before they are written.
    if (at + 10 > Dbf().size()) return "";
    const uint32_t memoBlocks = Memo() ? static_cast<uint32_t>(Memo()->bytes.size() / kPage) : 0;
    std::string ref;
    switch (Below(7)) {
      case 0: ref = std::to_string(memoBlocks + 1 + Below(5)); break;
      case 1: ref = "-1"; break;
      // 2 to the power 32, one more than an unsigned 32-bit number can hold, and still exactly ten
      // digits.
      case 2: ref = "4294967296"; break;
      case 3: ref = std::to_string(Below(0x100000000)); break;
      case 4: ref = "  12  34"; break;
      case 5: ref = std::string(10, '\0'); break;
      default:
        for (int i = 0; i < 10; ++i) ref += static_cast<char>(AnyByte());
    }
    // Shorter references are right-aligned with spaces. None is longer than ten characters, so the
    // copy stays inside the checked range.
    if (ref.size() < 10) ref.insert(0, 10 - ref.size(), ' ');
    std::copy(ref.begin(), ref.end(), Dbf().begin() + static_cast<std::ptrdiff_t>(at));
    return "memo reference at " + std::to_string(at);
  }

  std::string RecordBytes() {
    const uint32_t headerLength = HeaderLength();
    if (Dbf().size() <= headerLength + 1) return "";
    std::string what = "record bytes";
    for (uint64_t n = 1 + Below(6); n > 0; --n) {
      // Any byte from the header's end to the file's end, deleted flags and whatever follows the
      // last record included.
      const size_t at = headerLength + Below(Dbf().size() - headerLength);
      Dbf()[at] =
          Below(3) ? AnyByte() : static_cast<uint8_t>(OneOf({' ', '*', '0', '9', '.', '-', 'E', '?', '\x1A', '\0'}));
      what += " " + std::to_string(at);
    }
    return what;
  }

  std::string IndexBytes() {
    TableFile* x = Index();
    if (!x || x->bytes.size() < 8) return "";
    std::string what = x->name + ": words";
    for (uint64_t n = 1 + Below(3); n > 0; --n) {
      // A 4-byte aligned word within the first four pages. Rounding down keeps the whole word in
      // the file: 10 bytes give offsets 0 and 4.
      const size_t at = 4 * Below(std::min<size_t>(x->bytes.size(), 4 * kPage) / 4);
      const uint32_t values[] = {0,
                                 1,
                                 0xFFFFFFFF,
                                 static_cast<uint32_t>(x->bytes.size()),
                                 LoadLe32(x->bytes, at) + 1,
                                 static_cast<uint32_t>(Below(0x100000000))};
      StoreLe32(&x->bytes, at, OneOf(values));
      what += " " + std::to_string(at);
    }
    return what;
  }

  Table& t_;
  std::mt19937_64& random_;
};

}  // namespace

std::vector<Table> FixtureTables(const std::string& fixturesDir) {
  std::vector<Table> tables;
  for (const char* dir : kTableDirs) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(fixturesDir) / dir))
      if (e.is_regular_file()) entries.push_back(e.path());
    // Directory iteration has no fixed order; sorting keeps tables and companions in the same
    // order from run to run, so a seed picks the same table again.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& p : entries) {
      if (p.extension() != ".DBF") continue;
      Table t;
      t.label = std::string(dir) + "/" + p.stem().string();
      t.files.push_back({p.filename().string(), ReadFile(p)});
      // The stem must match exactly, case included. Companions of any extension are taken along.
      for (const fs::path& q : entries)
        if (q != p && q.stem() == p.stem()) t.files.push_back({q.filename().string(), ReadFile(q)});
      tables.push_back(std::move(t));
    }
  }
  return tables;
}

std::string Mutate(Table* table, std::mt19937_64& random) {
  Damage damage(table, random);
  std::string what;
  // Some kinds need what an earlier one may have cut away; a table left with none is done.
  for (uint64_t kinds = 1 + damage.Below(3), tries = 0; kinds > 0 && tries < 100; ++tries) {
    std::string one = damage.Once();
    if (one.empty()) continue;
    what += what.empty() ? one : "; " + one;
    --kinds;
  }
  return what;
}

}  // namespace mutation
