/*
 * Turns the text of a condition into the bytes of a filter tree in three passes. Lexer cuts the
 * text into tokens, Parser builds an Ast from them by recursive descent, and Lowering walks that
 * Ast and writes nodes through one FilterTreeWriter. Text that a pass cannot read ends the whole
 * run with GiveUp, which BuildConditionTree turns into an empty block, while a part that parses
 * but has no tree form becomes an opaque node in its place. The Ast points into the caller's
 * fields and Lowering refers to the caller's context, so both must last for the whole call.
 */
#include "filter_condition.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "abi/field_types.h"
#include "filter_tree_writer.h"

namespace orval {
namespace {

using Node = host::FilterTreeWriter::Node;

// The parts the tree leaves to the evaluator as a whole end the building.
struct GiveUp {};
// Being noreturn, it lets functions such as Next and Dotted end in a Stop() without a return value
// after it.
[[noreturn]] void Stop() { throw GiveUp{}; }

// Expression and Unary both take a Depth, so a pair of parentheses costs two levels: a name inside
// 23 pairs reaches 48 and passes, and a 24th pair stops the parse.
constexpr int kMaxDepth = 48;

enum class Tok {
  End,
  Ident,
  Number,
  String,
  Date,
  True,
  False,
  And,
  Or,
  Not,
  // Equal to Contains must stay together and hold nothing but relational operators, because
  // Parser::Relation recognises them by this range.
  Equal,
  ExactEqual,
  NotEqual,
  Greater,
  Less,
  GreaterEqual,
  LessEqual,
  Contains,
  Plus,
  Minus,
  Star,
  Slash,
  Power,
  Open,
  Close,
  Comma,
};

// The offsets let Parser::Call cut a call out of the condition with its original spacing and case.
struct Token {
  Tok kind = Tok::End;
  size_t start = 0;  // in the condition text
  size_t end = 0;
  std::string text;   // a name, a number's digits, a string's or date's content
  bool call = false;  // an identifier followed by "("
};

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The tokens as the driver's lexer cuts the text, for the tokens the tree knows.
class Lexer {
 public:
  explicit Lexer(const std::string& s) : s_(s) {}

  // The list ends with an End token even for an empty text, and Parser relies on that to look at
  // the current token without a bounds check.
  std::vector<Token> Run() {
    std::vector<Token> out;
    for (;;) {
      while (At(pos_) == ' ') ++pos_;
      Token t = Next();
      out.push_back(t);
      if (t.kind == Tok::End) return out;
    }
  }

 private:
  // Reading past the end gives 0, so the scanning loops need no length checks; Next tells the end
  // from a real NUL byte by comparing pos_ with the size.
  unsigned char At(size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }
  // Moves pos_ to the end of the token, so whatever a caller peeks at afterwards is not consumed.
  Token Make(Tok kind, size_t start, size_t end, std::string text = {}) {
    pos_ = end;
    return Token{kind, start, end, std::move(text), false};
  }

  Token Next() {
    const size_t start = pos_;
    const unsigned char c = At(pos_), next = At(pos_ + 1);
    if (c == 0) {
      if (pos_ < s_.size()) Stop();  // a NUL inside the text
      return Make(Tok::End, start, start);
    }
    if (IsLetter(c) || c == '_') return Identifier();
    if (IsDigit(c) || (c == '.' && IsDigit(next))) return Number();
    // The string runs to the next quote of the same kind and has no escapes, so "O'Neil" in double
    // quotes keeps its apostrophe. For 'AB' at offset 0 the closing quote is at 3 and the content
    // is the 2 bytes from offset 1.
    if (c == '\'' || c == '"') {
      const size_t close = s_.find(static_cast<char>(c), pos_ + 1);
      if (close == std::string::npos) Stop();
      return Make(Tok::String, start, close + 1, s_.substr(pos_ + 1, close - pos_ - 1));
    }
    if (c == '.' && IsLetter(next)) return Dotted();
    if (c == '{') {
      const size_t close = s_.find('}', pos_ + 1);
      if (close == std::string::npos) Stop();
      // A quote or an opening bracket inside the braces could hide a "}" that does not close them,
      // so such text is not read as a date. The token keeps its braces because
      // ConditionContext::date expects them.
      const std::string inside = s_.substr(pos_ + 1, close - pos_ - 1);
      if (inside.find_first_of("{'\"[") != std::string::npos) Stop();
      return Make(Tok::Date, start, close + 1, s_.substr(pos_, close + 1 - pos_));
    }
    switch (c) {
      case '#': return Make(Tok::NotEqual, start, start + 1);
      case '$': return Make(Tok::Contains, start, start + 1);
      case '+': return Make(Tok::Plus, start, start + 1);
      case ',': return Make(Tok::Comma, start, start + 1);
      case '(': return Make(Tok::Open, start, start + 1);
      case ')': return Make(Tok::Close, start, start + 1);
      case '/': return Make(Tok::Slash, start, start + 1);
      case '^': return Make(Tok::Power, start, start + 1);
      // Both spellings of the two-character forms are taken, "=>" like ">=" and "=<" like "<=".
      // They are tested before the lone "=", which would otherwise leave the second character
      // behind as an operator of its own.
      case '=':
        if (next == '=') return Make(Tok::ExactEqual, start, start + 2);
        if (next == '>') return Make(Tok::GreaterEqual, start, start + 2);
        if (next == '<') return Make(Tok::LessEqual, start, start + 2);
        return Make(Tok::Equal, start, start + 1);
      case '<':
        if (next == '>') return Make(Tok::NotEqual, start, start + 2);
        if (next == '=') return Make(Tok::LessEqual, start, start + 2);
        return Make(Tok::Less, start, start + 1);
      case '>': return next == '=' ? Make(Tok::GreaterEqual, start, start + 2) : Make(Tok::Greater, start, start + 1);
      case '*': return next == '*' ? Make(Tok::Power, start, start + 2) : Make(Tok::Star, start, start + 1);
      case '-':
        if (next == '>') Stop();  // an alias
        return Make(Tok::Minus, start, start + 1);
      default: Stop();  // brackets, macros, anything the tree does not spell out
    }
  }

  Token Identifier() {
    const size_t start = pos_;
    size_t end = pos_;
    while (IsLetter(At(end)) || IsDigit(At(end)) || At(end) == '_') ++end;
    if (At(end) >= 0x80) Stop();  // a letter only the language driver knows
    Token t = Make(Tok::Ident, start, end, s_.substr(start, end - start));
    // Blanks may stand between a name and its "(", so "TRIM (X)" is a call too. The parenthesis
    // stays unread and becomes the next token, which Parser::Call steps over.
    size_t peek = end;
    while (At(peek) == ' ') ++peek;
    if (At(peek) == '[') Stop();
    t.call = At(peek) == '(';
    return t;
  }

  // Digits, a point and more digits, an exponent: as the driver reads a number.
  Token Number() {
    const size_t start = pos_;
    size_t i = pos_;
    while (IsDigit(At(i))) ++i;
    if (At(i) == '.') {
      // The point belongs to the number only when a digit, an exponent, a blank or the end
      // follows. In "1.AND.X" it is left alone, so the number is "1" and the next token is
      // ".AND.".
      const unsigned char after = At(i + 1);
      if (IsDigit(after) || after == 'E' || after == 'e') {
        ++i;
        while (IsDigit(At(i))) ++i;
      } else if (after == ' ' || after == 0) {
        ++i;
      }
    }
    if (At(i) == 'E' || At(i) == 'e') {
      ++i;
      if (At(i) == '+' || At(i) == '-') ++i;
      while (IsDigit(At(i))) ++i;
    }
    return Make(Tok::Number, start, i, s_.substr(start, i - start));
  }

  // Reads the words written between points, such as .T. or .and., in either case. A missing
  // closing point or an unknown word gives up the whole condition.
  Token Dotted() {
    const size_t start = pos_;
    size_t i = pos_ + 1;
    while (IsLetter(At(i))) ++i;
    if (At(i) != '.') Stop();
    std::string word;
    for (size_t k = start + 1; k < i; ++k) word += Upper(s_[k]);
    const size_t end = i + 1;
    if (word == "T" || word == "Y") return Make(Tok::True, start, end);
    if (word == "F" || word == "N") return Make(Tok::False, start, end);
    if (word == "AND") return Make(Tok::And, start, end);
    if (word == "OR") return Make(Tok::Or, start, end);
    if (word == "NOT") return Make(Tok::Not, start, end);
    Stop();
  }

  const std::string& s_;
  size_t pos_ = 0;
};

// The condition as the driver's compiler reads it.
struct Ast {
  enum Kind { Or, And, Not, Relation, Arithmetic, Negate, Field, Number, String, Date, Logical, Call };
  Kind kind = Logical;
  Tok op = Tok::End;
  // Two for Or, And, Relation and Arithmetic, one for Not and Negate, the arguments for Call, and
  // none for the others.
  std::vector<Ast> kids;
  // Points into the caller's field list and is set for the Field kind alone.
  const orval::Field* field = nullptr;
  double number = 0;
  std::string text;  // a string's bytes, a date literal, a call's whole text
  std::string name;  // a call's function name, upper case
  bool truth = false;
};

Ast Made(Ast::Kind kind) {
  Ast a;
  a.kind = kind;
  return a;
}

class Parser {
 public:
  // The member order matters little here, since the lexer works on the parameter and is done
  // before the constructor body runs; text_ is kept for Call.
  Parser(const std::string& text, const std::vector<orval::Field>& fields)
      : text_(text), fields_(fields), tokens_(Lexer(text).Run()) {}

  Ast Run() {
    Ast a = Expression();
    // Tokens left over, as in "A B" or an unmatched ")", mean the text was not one whole
    // expression.
    if (Kind() != Tok::End) Stop();
    return a;
  }

 private:
  Tok Kind() const { return tokens_[cur_].kind; }
  const Token& Current() const { return tokens_[cur_]; }
  void Advance() {
    // Stays on the End token once there, so tokens_[cur_] is valid at all times.
    if (cur_ + 1 < tokens_.size()) ++cur_;
  }
  struct Depth {
    explicit Depth(int& d) : d_(d) {
      // When this throws, the destructor does not run and the count stays raised, which does no
      // harm because the exception ends the whole parse.
      if (++d_ > kMaxDepth) Stop();
    }
    ~Depth() { --d_; }
    int& d_;
  };

  static Ast Join(Ast::Kind kind, Tok op, Ast left, Ast right) {
    Ast a = Made(kind);
    a.op = op;
    a.kids.push_back(std::move(left));
    a.kids.push_back(std::move(right));
    return a;
  }

  // A run of operands joined left to right by the operators isOp accepts.
  template <typename IsOp>
  Ast Chain(Ast::Kind kind, IsOp isOp, Ast (Parser::*operand)()) {
    // Folding into the left operand makes each operator left associative: "8/4/2" becomes (8/4)/2,
    // and "2^3^2" becomes (2^3)^2, which is 64 and not 512.
    Ast a = (this->*operand)();
    while (isOp(Kind())) {
      const Tok op = Kind();
      Advance();
      a = Join(kind, op, std::move(a), (this->*operand)());
    }
    return a;
  }

  // The lowest precedence level. From here down come OR, AND, NOT, relations, sums, products,
  // powers and signs, each method passing the next tighter one to Chain as its operand.
  Ast Expression() {
    Depth d(depth_);
    return Chain(
        Ast::Or, [](Tok t) { return t == Tok::Or; }, &Parser::AndTerm);
  }
  Ast AndTerm() {
    return Chain(
        Ast::And, [](Tok t) { return t == Tok::And; }, &Parser::NotTerm);
  }
  // Calls itself after a NOT, so repeated NOTs nest, and the operand takes in a whole relation:
  // ".NOT. A = B" denies the comparison, not A.
  Ast NotTerm() {
    if (Kind() != Tok::Not) return Relation();
    Depth d(depth_);
    Advance();
    Ast a = Made(Ast::Not);
    a.kids.push_back(NotTerm());
    return a;
  }
  Ast Relation() {
    return Chain(
        Ast::Relation, [](Tok t) { return t >= Tok::Equal && t <= Tok::Contains; }, &Parser::Sum);
  }
  Ast Sum() {
    return Chain(
        Ast::Arithmetic, [](Tok t) { return t == Tok::Plus || t == Tok::Minus; }, &Parser::Product);
  }
  Ast Product() {
    return Chain(
        Ast::Arithmetic, [](Tok t) { return t == Tok::Star || t == Tok::Slash; }, &Parser::Power);
  }
  Ast Power() {
    return Chain(
        Ast::Arithmetic, [](Tok t) { return t == Tok::Power; }, &Parser::Unary);
  }
  // A sign binds tighter than a power, because Power takes its operands from here: "-2^2" is
  // (-2)^2, which is 4.
  Ast Unary() {
    Depth d(depth_);
    const Token& t = Current();
    switch (t.kind) {
      case Tok::True:
      case Tok::False: {
        Ast a = Made(Ast::Logical);
        a.truth = t.kind == Tok::True;
        Advance();
        return a;
      }
      case Tok::Plus: Advance(); return Unary();
      case Tok::Minus: {
        Advance();
        Ast a = Made(Ast::Negate);
        a.kids.push_back(Unary());
        return a;
      }
      case Tok::Open: {
        Advance();
        Ast a = Expression();
        if (Kind() != Tok::Close) Stop();
        Advance();
        return a;
      }
      // Reached when NOT follows a tighter operator. In "A = .NOT. B .AND. C" the right side of
      // "=" is the whole of ".NOT. B .AND. C". The token is left unread so that NotTerm can handle
      // it.
      case Tok::Not: return Expression();  // everything after it, at the lowest precedence
      case Tok::Number: {
        Ast a = Made(Ast::Number);
        // A number too large for a double comes back as infinity, which FieldConstant and
        // ExpressionConstant refuse later.
        a.number = std::strtod(t.text.c_str(), nullptr);
        Advance();
        return a;
      }
      case Tok::String: {
        Ast a = Made(Ast::String);
        a.text = t.text;
        Advance();
        return a;
      }
      case Tok::Date: {
        Ast a = Made(Ast::Date);
        a.text = t.text;
        Advance();
        return a;
      }
      case Tok::Ident: return t.call ? Call() : FieldOf(t);
      default: Stop();
    }
  }
  // Names are compared without regard to ASCII case, and the first field that matches wins.
  Ast FieldOf(const Token& t) {
    for (const orval::Field& f : fields_) {
      if (f.name.size() != t.text.size()) continue;
      bool same = true;
      for (size_t i = 0; i < f.name.size() && same; ++i) same = Upper(f.name[i]) == Upper(t.text[i]);
      if (same) {
        Ast a = Made(Ast::Field);
        a.field = &f;
        Advance();
        return a;
      }
    }
    Stop();  // the driver will not compile it either
  }
  // Arguments are parsed in full although most calls are lowered from their text alone: this finds
  // the matching ")" and gives up on anything inside that the lexer or parser cannot read.
  Ast Call() {
    Ast a = Made(Ast::Call);
    const size_t start = Current().start;
    for (char c : Current().text) a.name += Upper(c);
    Advance();
    Advance();  // the "("
    if (Kind() == Tok::Close) {
      Advance();
    } else {
      for (;;) {
        a.kids.push_back(Expression());
        if (Kind() == Tok::Comma) {
          Advance();
          continue;
        }
        if (Kind() != Tok::Close) Stop();
        Advance();
        break;
      }
    }
    // The token just passed is the closing parenthesis, so the text runs from the first letter of
    // the name through ")".
    a.text = text_.substr(start, tokens_[cur_ - 1].end - start);
    return a;
  }

  const std::string& text_;
  const std::vector<orval::Field>& fields_;
  std::vector<Token> tokens_;
  size_t cur_ = 0;
  int depth_ = 0;
};

bool AllBlank(const std::string& s, size_t from) {
  for (size_t i = from; i < s.size(); ++i)
    if (s[i] != ' ') return false;
  return true;
}

// A text constant cut or padded to `width`, when that keeps its meaning.
bool Fit(std::string* s, size_t width, bool pad) {
  // With a width of 5, "ABCDE  " is cut to "ABCDE" because only blanks are lost, "ABCDEF" is
  // refused, and "AB" becomes "AB   " when pad is set or stays as it is when not.
  if (s->size() > width) {
    if (!AllBlank(*s, width)) return false;
    s->resize(width);
  } else if (pad) {
    s->resize(width, ' ');
  }
  return true;
}

// Writes the Ast as tree nodes. Condition handles what yields true or false, Value handles
// operands, and both count their nesting in the same depth_.
class Lowering {
 public:
  explicit Lowering(const ConditionContext& context) : context_(context) {}

  // Trees deeper than readers walk are not written: the condition is left to the evaluator.
  struct Level {
    explicit Level(int& d) : d_(d) {
      // The field and constant of a comparison hang below the level counted here, so the limit has
      // to stop short of the readers' maximum.
      if (++d_ > kMaxFilterTreeDepth - 2) Stop();
    }
    ~Level() { --d_; }
    int& d_;
  };

  Node Condition(const Ast& a) {
    Level level(depth_);
    switch (a.kind) {
      case Ast::Or: return w_.Binary(TreeOr, Condition(a.kids[0]), Condition(a.kids[1]));
      case Ast::And: return w_.Binary(TreeAnd, Condition(a.kids[0]), Condition(a.kids[1]));
      case Ast::Not: return w_.Unary(TreeNot, Condition(a.kids[0]));
      case Ast::Relation: return Comparison(a);
      case Ast::Field:
        // A logical field standing alone, as in "PAID .AND. X = 1", is written as the comparison
        // PAID = true. A field of another type is no condition and becomes opaque.
        if (a.field->logicalType == LogBoolean) {
          const int16_t yes = 1;
          return w_.Binary(TreeEqual, FieldNode(*a.field), w_.Constant(LogBoolean, &yes, sizeof yes));
        }
        return w_.Opaque();
      case Ast::Call:
        if (a.name == "ISBLANK" && a.kids.size() == 1 && a.kids[0].kind == Ast::Field && Blankable(*a.kids[0].field))
          return w_.Unary(TreeIsBlank, FieldNode(*a.kids[0].field));
        return w_.Opaque();
      default: return w_.Opaque();
    }
  }

  host::FilterTreeWriter& writer() { return w_; }

 private:
  static bool Blankable(const orval::Field& f) { return f.logicalType != LogBlob && f.logicalType != LogLockInfo; }

  Node FieldNode(const orval::Field& f) { return w_.Field(f.number, f.name); }

  // A value the tree can show as it is: fields, key expressions, arithmetic, loosely typed
  // constants.
  Node Value(const Ast& a) {
    Level level(depth_);
    switch (a.kind) {
      case Ast::Field: return FieldNode(*a.field);
      // The call goes into the tree as its source text, with its arguments inside, so they get no
      // nodes of their own.
      case Ast::Call: return w_.Expression(a.text);
      case Ast::Negate: return w_.ValueUnary(TreeNegate, Value(a.kids[0]));
      case Ast::Arithmetic: return w_.Binary(ArithmeticOp(a.op), Value(a.kids[0]), Value(a.kids[1]));
      case Ast::Number: return w_.Constant(LogFloat, &a.number, sizeof a.number);
      case Ast::String: return w_.Constant(LogText, a.text.data(), static_cast<uint16_t>(a.text.size()));
      default: return w_.OpaqueValue();
    }
  }

  static uint16_t ArithmeticOp(Tok op) {
    switch (op) {
      case Tok::Plus: return TreeAdd;
      case Tok::Minus: return TreeSubtract;
      case Tok::Star: return TreeMultiply;
      case Tok::Slash: return TreeDivide;
      // Power is what remains here, as the parser gives Arithmetic nodes no other operators.
      default: return TreePower;
    }
  }

  static uint16_t RelationOp(Tok op) {
    switch (op) {
      case Tok::NotEqual: return TreeNotEqual;
      case Tok::Greater: return TreeGreater;
      case Tok::Less: return TreeLess;
      case Tok::GreaterEqual: return TreeGreaterEqual;
      case Tok::LessEqual: return TreeLessEqual;
      // "=" and "==" share one tree operator; for text constants the difference lies in how
      // TextConstant pads them. "$" does not get this far, because Comparison makes it opaque
      // first.
      default: return TreeEqual;
    }
  }

  static bool IsLiteral(const Ast& a) {
    return a.kind == Ast::Number || a.kind == Ast::String || a.kind == Ast::Date || a.kind == Ast::Logical ||
           (a.kind == Ast::Negate && a.kids[0].kind == Ast::Number);
  }
  // Expects something IsLiteral has accepted, which makes sure that the child of a Negate is a
  // number.
  static Ast Folded(const Ast& a) {
    if (a.kind != Ast::Negate) return a;
    Ast n = a.kids[0];
    n.number = -n.number;
    return n;
  }

  Node Comparison(const Ast& a) {
    if (a.op == Tok::Contains) return w_.Opaque();
    const uint16_t op = RelationOp(a.op);
    const bool exact = a.op == Tok::ExactEqual || context_.exact;
    const Ast& l = a.kids[0];
    const Ast& r = a.kids[1];
    // True when the literal alone is on the left. For "5 < AGE" the operand is AGE and the literal
    // 5; for "AGE > 5" it is false and the roles follow from the right side.
    const bool literalLeft = IsLiteral(l) && !IsLiteral(r);
    const Ast& operand = literalLeft ? r : l;
    // Two literals, or none, leave no side whose type could shape the constant, so both go out as
    // plain values.
    if (!IsLiteral(literalLeft ? l : r) || IsLiteral(operand)) return Generic(op, l, r);
    const Ast literal = Folded(literalLeft ? l : r);
    bool fits = false;
    Node constant = -1;
    Node side = -1;
    // The literal is converted first, to the type and width of the operand, and the operand's node
    // is written only if that worked.
    if (operand.kind == Ast::Field) {
      fits = FieldConstant(*operand.field, literal, exact, literalLeft, &constant);
      if (fits) side = FieldNode(*operand.field);
    } else if (operand.kind == Ast::Call) {
      fits = ExpressionConstant(operand.text, literal, exact, literalLeft, &constant);
      if (fits) side = w_.Expression(operand.text);
    } else {
      return Generic(op, l, r);
    }
    if (!fits) return w_.Opaque();
    // The sides keep their written order, so "5 < AGE" stays a less-than with the constant on the
    // left and the operator needs no mirroring.
    return literalLeft ? w_.Binary(op, constant, side) : w_.Binary(op, side, constant);
  }

  Node Generic(uint16_t op, const Ast& l, const Ast& r) {
    // Built in a statement of its own so that the left node is written before the right one; C++
    // leaves the order of function arguments open.
    const Node left = Value(l);
    return w_.Binary(op, left, Value(r));
  }

  Node Text(std::string s) { return w_.Constant(LogText, s.data(), static_cast<uint16_t>(s.size())); }

  // A string compared with a text of `width` bytes on the other side: exact comparisons pad
  // the shorter side with blanks; the others compare over the right side's length.
  bool TextConstant(std::string s, size_t width, bool exact, bool literalLeft, Node* out) {
    // For "AB" against a width of 5, an exact comparison gives "AB   ", a loose one with the
    // literal on the right keeps the two bytes "AB", and a loose one with it on the left gives
    // five bytes again. "ABCDEFG" is cut to "ABCDE" in that last case and refused in the other
    // two.
    if (!exact && literalLeft)
      s.resize(width, ' ');  // compared over the other side's length, whatever lies beyond it
    else if (!Fit(&s, width, exact))
      return false;
    // The writer takes the size as 16 bits, so a text beyond 65280 bytes is refused before the
    // conversion could shorten it.
    if (s.size() > 0xFF00) return false;
    *out = Text(std::move(s));
    return true;
  }

  // Gives the literal the field's own logical type, or returns false so that Comparison writes an
  // opaque condition. No literal is converted across types: a string against a number field is
  // refused.
  bool FieldConstant(const orval::Field& f, const Ast& literal, bool exact, bool literalLeft, Node* out) {
    switch (f.logicalType) {
      case LogText:
        if (literal.kind != Ast::String || f.physicalType != PhysCharacter) return false;
        return TextConstant(literal.text, f.width, exact, literalLeft, out);
      case LogInt16: {
        // Whole numbers in range pass: 3.0 becomes 3, while 3.5 and 40000 are refused. The range
        // is tested before the cast because converting a double that does not fit is undefined in
        // C++.
        if (literal.kind != Ast::Number || literal.number != std::trunc(literal.number) || literal.number < INT16_MIN ||
            literal.number > INT16_MAX)
          return false;
        const int16_t v = static_cast<int16_t>(literal.number);
        *out = w_.Constant(LogInt16, &v, sizeof v);
        return true;
      }
      case LogFloat:
        if (literal.kind != Ast::Number || !std::isfinite(literal.number)) return false;
        *out = w_.Constant(LogFloat, &literal.number, sizeof literal.number);
        return true;
      case LogDate: {
        int32_t day = 0;
        // A missing date callback counts like a literal that is no date, and the comparison
        // becomes opaque.
        if (literal.kind != Ast::Date || !context_.date || !context_.date(literal.text, &day)) return false;
        *out = w_.Constant(LogDate, &day, sizeof day);
        return true;
      }
      case LogBoolean: {
        if (literal.kind != Ast::Logical) return false;
        const int16_t v = literal.truth ? 1 : 0;
        *out = w_.Constant(LogBoolean, &v, sizeof v);
        return true;
      }
      default: return false;
    }
  }

  // The counterpart of FieldConstant for a call, with the type and length supplied by the describe
  // callback in place of a field. Without that callback, comparisons of calls with literals become
  // opaque.
  bool ExpressionConstant(const std::string& text, const Ast& literal, bool exact, bool literalLeft, Node* out) {
    KeyType type = KeyType::Text;
    uint16_t length = 0;
    if (!context_.describe || !context_.describe(text, &type, &length)) return false;
    switch (type) {
      case KeyType::Text:
        if (literal.kind != Ast::String) return false;
        return TextConstant(literal.text, length, exact, literalLeft, out);
      case KeyType::Number:
      case KeyType::NumberField:
      case KeyType::Decimal:
        if (literal.kind != Ast::Number || !std::isfinite(literal.number)) return false;
        *out = w_.Constant(LogFloat, &literal.number, sizeof literal.number);
        return true;
      case KeyType::Date: {
        int32_t day = 0;
        if (literal.kind != Ast::Date || !context_.date || !context_.date(literal.text, &day)) return false;
        *out = w_.Constant(LogDate, &day, sizeof day);
        return true;
      }
      case KeyType::Boolean: {
        if (literal.kind != Ast::Logical) return false;
        const int16_t v = literal.truth ? 1 : 0;
        *out = w_.Constant(LogBoolean, &v, sizeof v);
        return true;
      }
    }
    return false;
  }

  const ConditionContext& context_;
  host::FilterTreeWriter w_;
  int depth_ = 0;
};

}  // namespace

// An empty result covers several cases alike: no field list, text that was given up, a failed
// Finish, and a tree whose root is opaque. An opaque part below the root does not empty the block.
std::vector<uint8_t> BuildConditionTree(const std::string& condition, const ConditionContext& context) {
  std::vector<uint8_t> block;
  if (!context.fields) return block;
  try {
    const Ast ast = Parser(condition, *context.fields).Run();
    Lowering lowering(context);
    const Node root = lowering.Condition(ast);
    if (!lowering.writer().Finish(root, &block)) block.clear();
    // A condition the tree cannot spell out at all is left to the evaluator alone.
    if (block.size() >= kFilterTreeHeader + 2 && block[kFilterTreeHeader] == TreeOpaque) block.clear();
  } catch (const GiveUp&) {
    block.clear();
  }
  return block;
}

}  // namespace orval
