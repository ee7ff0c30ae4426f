/*
 * Turns script text into a typed syntax tree by recursive descent, with precedence climbing for
 * infix operators. The source is first cut into `token`; the parse methods then share the cursor
 * `tp`, each starting at its first token and leaving the cursor just past what it consumed. Names
 * are looked up in `scope` while parsing, so a name must be declared before an expression uses it.
 * TokenizeSource has to run before the parse methods, and errors leave as ScriptError.
 */
#include "script/Parser.h"

#include "script/Function.h"
#include "script/NumberText.h"
#include "script/ScriptError.h"
#include "script/Unicode.h"

#include <array>

namespace korvan::script {

namespace {

// The index of a word is cast straight to ValueType, so the order must match that enum: "int" is
// at 2 and becomes ValueType::Int.
constexpr std::array<std::u16string_view, 8> TYPE_WORDS = {
    u"void", u"bool", u"int", u"float", u"string", u"object", u"array", u"var"};

std::string Utf8(std::u16string_view text)
{
    return Unicode::ToUtf8(text);
}

// Reads a whole code point, not one UTF-16 unit, so a letter stored as a surrogate pair is
// classified correctly. Empty text gives 0.
char32_t FirstCodePoint(std::u16string_view text)
{
    size_t length = 1;
    return text.empty() ? 0 : Unicode::CodePointAt(text, 0, length);
}

bool BeginsWithLetter(std::u16string_view text)
{
    return !text.empty() && Unicode::IsLetter(FirstCodePoint(text));
}

bool BeginsWithDigit(std::u16string_view text)
{
    return !text.empty() && Unicode::IsDigit(FirstCodePoint(text));
}

// Empty text counts as false. ParsePrimary uses this to choose between two error messages for a
// refused integer literal.
bool IsAsciiDigits(std::u16string_view text)
{
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return !text.empty();
}

// The characters that may continue a word. Tokenize starts a word only on a letter, so a leading
// '_' becomes a token of its own.
bool IsWordChar(char32_t cp)
{
    return Unicode::IsLetter(cp) || Unicode::IsDigit(cp) || cp == U'_';
}

// Counts one level of nesting for the life of the guard.
class NestingGuard {
public:
    // Statements and expressions count on the same counter, so a plain expression statement
    // already takes two levels. The limit bounds the recursion, and with it the stack used by
    // deeply nested source.
    explicit NestingGuard(int& level) : level(level)
    {
        if (++level > Parser::MAX_NESTING) {
            // A constructor that throws gets no destructor call, so the level is given back here.
            // At 256 the counter goes to 257, fails the test and returns to 256.
            --level;
            throw ScriptError("The script is nested too deeply (more than "
                + std::to_string(Parser::MAX_NESTING) + " levels).");
        }
    }
    ~NestingGuard() { --level; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& level;
};

} // namespace

// Splits text into numbers, words, quoted strings, two-character comparisons and single
// characters. Signs are separate tokens: "x<=-1.5" gives "x", "<=", "-", "1.5". The tokens are
// copies and do not depend on the lifetime of the argument.
std::vector<std::u16string> Parser::Tokenize(std::u16string_view statement)
{
    // The loop skips white space only after a token, so leading space has to go first or it would
    // become a token itself.
    const std::u16string_view text = Unicode::Trim(statement);
    std::vector<std::u16string> tokens;
    const size_t size = text.size();
    size_t pos = 0;
    auto codePoint = [&](size_t at, size_t& length) { return Unicode::CodePointAt(text, at, length); };
    while (pos < size) {
        size_t length = 1;
        const char32_t first = codePoint(pos, length);
        size_t end = pos + length;
        if (Unicode::IsDigit(first)) {
            while (end < size) {
                size_t next = 1;
                if (!Unicode::IsDigit(codePoint(end, next))) {
                    break;
                }
                end += next;
            }
            // One decimal point at most belongs to a number, and digits after it are optional.
            // "1.2.3" is cut into "1.2", "." and "3".
            if (end < size && text[end] == u'.') {
                ++end;
                while (end < size) {
                    size_t next = 1;
                    if (!Unicode::IsDigit(codePoint(end, next))) {
                        break;
                    }
                    end += next;
                }
            }
        } else if (Unicode::IsLetter(first)) {
            while (end < size) {
                size_t next = 1;
                if (!IsWordChar(codePoint(end, next))) {
                    break;
                }
                end += next;
            }
        } else if (first == U'"') {
            // There are no escapes: the string runs to the next quote, across line breaks too.
            // Both quotes stay in the token, which lets the parser tell the string "if" from the
            // word if.
            while (end < size && text[end] != u'"') {
                ++end;
            }
            if (end >= size) {
                throw ScriptError("mis-matched string quotes");
            }
            // Steps over the closing quote so that it belongs to this token.
            ++end;
        } else if (end < size && text[end] == u'='
            && (first == U'<' || first == U'>' || first == U'=' || first == U'!')) {
            ++end;
        }
        tokens.emplace_back(text.substr(pos, end - pos));
        pos = end;
        while (pos < size && Unicode::IsWhiteSpace(text[pos])) {
            ++pos;
        }
    }
    return tokens;
}

std::vector<std::u16string> Parser::Tokenize(std::string_view statement)
{
    // The temporary UTF-16 text lives until the end of this full expression, long enough for the
    // inner call to copy its tokens.
    return Tokenize(std::u16string_view(Unicode::ToUtf16(statement)));
}

// Rewinds the cursor but leaves `scope` as it is, so names declared by an earlier parse remain
// known.
void Parser::TokenizeSource(std::string_view source)
{
    token = Tokenize(source);
    tp = 0;
}

const std::u16string& Parser::Current() const
{
    if (tp >= token.size()) {
        throw ScriptError("unexpected end of file");
    }
    return token[tp];
}

// Checks and consumes one token. The cursor moves only on a match; running out of tokens raises
// the same error as a wrong token.
void Parser::Expect(std::u16string_view expectedToken)
{
    if (tp >= token.size() || token[tp] != expectedToken) {
        throw ScriptError("Expected '" + Utf8(expectedToken) + "'");
    }
    ++tp;
}

// Only looks: the cursor stays put, so ParseStatement can test for a declaration and still treat
// the token as something else.
int Parser::TryParseType() const
{
    if (tp >= token.size()) {
        return -1;
    }
    for (size_t k = 0; k < TYPE_WORDS.size(); ++k) {
        if (token[tp] == TYPE_WORDS[k]) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

int Parser::ParseType()
{
    const int type = TryParseType();
    if (type < 0) {
        // At the end of the source, Current() throws first, so the error there is "unexpected end
        // of file".
        throw ScriptError("Expected type, got: " + Utf8(Current()));
    }
    ++tp;
    return type;
}

// Stops at "}" or at the end of the tokens without consuming the brace; ParseBlockStatement checks
// for it. Statements that only declare something return null and are left out of the block.
AstNode::Ptr Parser::ParseStatementList()
{
    std::vector<AstNode::Ptr> statements;
    while (HasToken() && token[tp] != u"}") {
        if (auto statement = ParseStatement()) {
            statements.push_back(std::move(statement));
        }
    }
    return AstNode::WithChildren(ValueType::Void, Op::AST_BLOCK, std::move(statements));
}

// Returns null for statements with nothing to execute: functions, constants, imports and variables
// without an initialiser. Callers must handle that null.
AstNode::Ptr Parser::ParseStatement()
{
    if (!HasToken()) {
        throw ScriptError("unexpected end of file");
    }
    const NestingGuard guard(nesting);
    const int type = TryParseType();
    if (type >= 0) {
        // A type, a name and "(" mean a function, as in "int add (". This test comes before the
        // void check because void is allowed as a function result but not as a variable type.
        if (tp + 2 < token.size() && token[tp + 2] == u"(") {
            ParseFunctionStatement(type);
            return nullptr;
        }
        if (type == static_cast<int>(ValueType::Void)) {
            throw ScriptError("can't use 'void' as a variable type");
        }
        ++tp;
        // The variable is declared before its initialiser is parsed, because the expression below
        // begins with the name itself and ParsePrimary has to find it.
        scope->NewSymbol(static_cast<ValueType>(type), Current());
        AstNode::Ptr node;
        // The cursor is still on the name, so "int x = 5;" parses "x = 5" as an ordinary
        // assignment. Without "=" the name is skipped and no node results.
        if (tp + 1 < token.size() && token[tp + 1] == u"=") {
            node = ParseExpression(Precedence::None);
        } else {
            ++tp;
        }
        Expect(u";");
        return node;
    }
    // The reference stays valid while `tp` advances, since parsing does not change the `token`
    // vector.
    const std::u16string& word = token[tp];
    if (word == u"const") {
        ++tp;
        const std::u16string name = Current();
        ++tp;
        Expect(u"=");
        AstNode::Ptr value = ParseExpression(Precedence::None);
        // Folding must run before the literal test, because a constant's value may be written as
        // an expression. The symbol takes its type from the result, as no type is written in the
        // source.
        value->Optimize(*scope);
        if (!value->IsLiteral()) {
            throw ScriptError("couldn't statically evaluate constant value for " + Utf8(name));
        }
        scope->NewSymbol(value->resultType, name, value);
        Expect(u";");
        return nullptr;
    }
    if (word == u"import") {
        ParseImportStatement();
        Expect(u";");
        return nullptr;
    }
    if (word == u"return") {
        ++tp;
        AstNode::Ptr value = ParseExpression(Precedence::None);
        Expect(u";");
        return AstNode::Unary(ValueType::Void, Op::RETURN, std::move(value));
    }
    if (word == u"{") {
        return ParseBlockStatement();
    }
    if (word == u"if") {
        return ParseIfStatement();
    }
    if (word == u"for") {
        return ParseForStatement();
    }
    if (word == u"break" || word == u"continue") {
        const Op op = word == u"break" ? Op::AST_BREAK : Op::AST_CONTINUE;
        ++tp;
        Expect(u";");
        return AstNode::Simple(op);
    }
    AstNode::Ptr expression = ParseExpression(Precedence::None);
    Expect(u";");
    return expression;
}

AstNode::Ptr Parser::ParseBlockStatement()
{
    Expect(u"{");
    AstNode::Ptr block = ParseStatementList();
    Expect(u"}");
    return block;
}

// An "else" belongs to the nearest "if", because the inner ParseStatement consumes it before the
// outer one looks. The else child is null when there is none.
AstNode::Ptr Parser::ParseIfStatement()
{
    Expect(u"if");
    Expect(u"(");
    AstNode::Ptr condition = ParseExpression(Precedence::None);
    Expect(u")");
    AstNode::Ptr thenStatement = ParseStatement();
    if (!thenStatement) {
        throw ScriptError("'if' must be followed by a statement that does something");
    }
    AstNode::Ptr elseStatement;
    if (IsAt(u"else")) {
        ++tp;
        elseStatement = ParseStatement();
    }
    return AstNode::Ternary(ValueType::Void, Op::IF, std::move(condition), std::move(thenStatement),
        std::move(elseStatement));
}

// Each of the three header parts may be empty. The initialiser is an expression, not a
// declaration, so the loop variable is declared before the loop.
AstNode::Ptr Parser::ParseForStatement()
{
    Expect(u"for");
    Expect(u"(");
    AstNode::Ptr initialiser;
    if (!IsAt(u";")) {
        initialiser = ParseExpression(Precedence::None);
    }
    Expect(u";");
    AstNode::Ptr condition;
    if (!IsAt(u";")) {
        condition = ParseExpression(Precedence::None);
    }
    Expect(u";");
    AstNode::Ptr step;
    if (!IsAt(u")")) {
        step = ParseExpression(Precedence::None);
    }
    Expect(u")");
    AstNode::Ptr body = ParseStatement();
    // The children keep fixed positions: initialiser, condition, step, body. An omitted part stays
    // in the list as null, so code that walks the node must test for it.
    return AstNode::WithChildren(ValueType::Void, Op::AST_FOR,
        {std::move(initialiser), std::move(condition), std::move(step), std::move(body)});
}

// Expects the cursor on the result type, with the name and "(" after it, as ParseStatement has
// checked. The function yields no node; it is registered in the surrounding scope.
void Parser::ParseFunctionStatement(int returnTypeIdx)
{
    ++tp; // the result type
    const std::u16string name = Current();
    ++tp;
    auto bodyScope = std::make_shared<Scope>();
    const std::shared_ptr<Scope> outer = scope;
    // While the parameters and body are parsed, `scope` is the function's own Scope, so their
    // declarations land there and not in the surrounding one.
    scope = bodyScope;
    Expect(u"(");
    std::vector<ValueType> parameters;
    if (!IsAt(u")")) {
        for (;;) {
            const auto type = static_cast<ValueType>(ParseType());
            if (type == ValueType::Void) {
                throw ScriptError("can't use 'void' as a parameter type");
            }
            // Parameters are declared before the body is parsed, in source order, so the body can
            // refer to them.
            scope->NewSymbol(type, Current());
            ++tp;
            parameters.push_back(type);
            if (IsAt(u",")) {
                ++tp;
                continue;
            }
            break;
        }
    }
    Expect(u")");
    AstNode::Ptr body = ParseBlockStatement();
    // The surrounding scope must be back before NewFunction, which is called through `scope`.
    scope = outer;

    auto func = std::make_shared<Function>();
    func->name = Utf8(name);
    func->resultType = static_cast<ValueType>(returnTypeIdx);
    func->arguments = std::move(parameters);
    scope->NewFunction(std::move(func), std::move(bodyScope), std::move(body));
}

// Parameters are given as types without names. The caller consumes the closing ";".
void Parser::ParseImportStatement()
{
    Expect(u"import");
    const auto resultType = static_cast<ValueType>(ParseType());
    const std::u16string name = Current();
    ++tp;
    Expect(u"(");
    auto func = std::make_shared<Function>();
    if (!IsAt(u")")) {
        for (;;) {
            const auto type = static_cast<ValueType>(ParseType());
            // Void must be refused before the count below: its index 0 minus 1 would fall outside
            // the array.
            if (type == ValueType::Void) {
                throw ScriptError("can't use 'void' as a parameter type");
            }
            func->arguments.push_back(type);
            // Counts parameters per type, with bool at 0. For (string, int, int) slot 3 becomes 1
            // and slot 1 becomes 2.
            ++func->localCounts[static_cast<size_t>(type) - 1];
            if (IsAt(u",")) {
                ++tp;
                continue;
            }
            break;
        }
    }
    Expect(u")");
    func->name = Utf8(name);
    func->resultType = resultType;
    // An import has no script body, so both the body scope and the body are null.
    scope->NewFunction(std::move(func), nullptr, nullptr);
}

// Returns false with the cursor and `node` untouched when the current token is neither name.
// ParsePrimary asks here before searching the scope, so these two names win over symbols spelled
// the same.
bool Parser::TryParseIntrinsic(AstNode::Ptr& node)
{
    if (IsAt(u"JsonParse")) {
        ++tp;
        Expect(u"(");
        AstNode::Ptr argument = ParseExpression(Precedence::None);
        argument->ExpectResult(ValueType::String);
        Expect(u")");
        node = AstNode::Unary(ValueType::Var, Op::S_PARSE_JSON, std::move(argument));
        return true;
    }
    if (IsAt(u"JsonStringify")) {
        ++tp;
        Expect(u"(");
        AstNode::Ptr argument = ParseExpression(Precedence::None);
        Expect(u")");
        // V_TO_JSON is given a var, so an argument of another type is wrapped in a conversion
        // first.
        if (argument->resultType != ValueType::Var) {
            argument = AstNode::Unary(ValueType::Var, Op::AST_AS, std::move(argument));
        }
        node = AstNode::Unary(ValueType::String, Op::V_TO_JSON, std::move(argument));
        return true;
    }
    return false;
}

// Parses one operand: a literal, a name, a bracketed expression or a prefix operator with its
// operand. Calls, indexing and member access that follow are attached by the loop in
// ParseExpression.
AstNode::Ptr Parser::ParsePrimary()
{
    if (!HasToken() || IsAt(u")") || IsAt(u"}") || IsAt(u",") || IsAt(u";")) {
        throw ScriptError("Unexpected terminator (mismatched braces?)");
    }
    const std::u16string current = token[tp];
    if (current == u"(") {
        ++tp;
        AstNode::Ptr inner = ParseExpression(Precedence::None);
        if (!IsAt(u")")) {
            throw ScriptError("Mismatched brackets");
        }
        ++tp;
        return inner;
    }
    if (current.front() == u'"') {
        ++tp;
        // Drops the quotes that Tokenize kept: "ab" is four characters long, so two are taken from
        // position 1. Tokenize guarantees both quotes, so the length is at least 2.
        return AstNode::String(current.substr(1, current.size() - 2));
    }
    if (current == u"{") {
        return ParseObjectExpression();
    }
    if (current == u"[") {
        return ParseArrayExpression();
    }
    if (BeginsWithLetter(current)) {
        // The literal words are tested before the scope is searched, so a symbol cannot replace
        // them.
        if (current == u"true" || current == u"false") {
            ++tp;
            return AstNode::Bool(current == u"true");
        }
        if (current == u"null") {
            ++tp;
            return AstNode::Null();
        }
        AstNode::Ptr intrinsic;
        if (TryParseIntrinsic(intrinsic)) {
            return intrinsic;
        }
        const Symbol* symbol = scope->Find(current);
        if (symbol == nullptr) {
            throw ScriptError("Reference error: " + Utf8(current) + " is not defined");
        }
        ++tp;
        return AstNode::SymbolRef(symbol->type, current);
    }
    if (BeginsWithDigit(current)) {
        ++tp;
        // The decimal point alone decides the type: 3 is an int and 3.0 a float.
        if (current.find(u'.') != std::u16string::npos) {
            float value = 0.0f;
            if (!NumberText::ParseFloat(current, value)) {
                throw ScriptError("Bad number literal: " + Utf8(current));
            }
            return AstNode::Float(value);
        }
        int32_t value = 0;
        if (!NumberText::ParseInt(current, value)) {
            // A refused literal made only of ASCII digits can only be too large, such as
            // 2147483648. Unicode digits also start a number token, so other texts can arrive
            // here.
            throw ScriptError((IsAsciiDigits(current) ? "Integer literal out of range: " : "Bad number literal: ")
                + Utf8(current));
        }
        return AstNode::Int(value);
    }
    if (current == u"!") {
        ++tp;
        // Prefix ranks above the infix operators, so the operand ends before one: "!a == b" is
        // (!a) == b, and "-a + b" is (-a) + b.
        AstNode::Ptr operand = ParseExpression(Precedence::Prefix);
        if (operand->resultType != ValueType::Bool) {
            throw ScriptError(std::string("'!' operator used on ") + ValueTypeName(operand->resultType));
        }
        return AstNode::Unary(ValueType::Bool, Op::B_NOT, std::move(operand));
    }
    if (current == u"-") {
        ++tp;
        AstNode::Ptr operand = ParseExpression(Precedence::Prefix);
        const ValueType type = operand->resultType;
        if (type != ValueType::Int && type != ValueType::Float) {
            throw ScriptError(std::string("'-' operator used on ") + ValueTypeName(type));
        }
        return AstNode::Unary(type, type == ValueType::Int ? Op::I_NEG : Op::F_NEG, std::move(operand));
    }
    throw ScriptError("Unexpected token: " + Utf8(current));
}

// `pcd` is the precedence of the operator to the left; only infix operators that bind tighter are
// taken here. In 1 + 2 * 3 the right side of + is parsed at AddSub (7), so * (8) stays with 2. In
// 1 - 2 - 3 the second - is not higher than 7, so the inner call returns 2 and the result is (1 -
// 2) - 3.
AstNode::Ptr Parser::ParseExpression(Precedence pcd)
{
    const NestingGuard guard(nesting);
    AstNode::Ptr node = ParsePrimary();
    for (;;) {
        if (!HasToken() || IsAt(u")") || IsAt(u"}") || IsAt(u"]") || IsAt(u",") || IsAt(u";")) {
            return node;
        }
        const std::u16string current = token[tp];
        if (current == u"as") {
            // Conversion ranks below arithmetic and comparison: "a + b as float" converts the sum.
            // The right side of == is parsed at Equality, which passes this test, so "x == y as
            // int" converts y only.
            if (pcd > Precedence::Equality) {
                return node;
            }
            ++tp;
            const int type = TryParseType();
            // Refuses both a missing type (-1) and void (0).
            if (type <= 0) {
                throw ScriptError("Bad type for conversion: " + Utf8(Current()));
            }
            ++tp;
            node = AstNode::Unary(static_cast<ValueType>(type), Op::AST_AS, std::move(node));
            continue;
        }
        if (current == u"=") {
            ++tp;
            // Assignment groups to the right: in "a = b = c" the inner call takes "b = c" as the
            // value. The node's result type is Void.
            AstNode::Ptr value = ParseExpression(Precedence::Assignment);
            return AstNode::Binary(ValueType::Void, Op::V_STORE, std::move(node), std::move(value));
        }
        // Calls, indexing and member access ignore `pcd` and so bind tighter than any infix
        // operator. Going round the loop lets them chain, as in a.b[0].
        if (current == u"(") {
            node = ParseCallExpression(std::move(node));
            continue;
        }
        if (current == u"[") {
            node = ParseElementExpression(std::move(node));
            continue;
        }
        if (current == u".") {
            node = ParseMemberExpression(std::move(node));
            continue;
        }

        // Infix operators.
        const ValueType left = node->resultType;
        const bool isInt = left == ValueType::Int;
        const bool isFloat = left == ValueType::Float;
        Op op = Op::NOP;
        ValueType result = ValueType::Bool;
        Precedence precedence = Precedence::None;
        bool negated = false;
        bool accepted = false;
        if (current == u"&" || current == u"|" || current == u"^") {
            // Logical operators take bools only.
            accepted = left == ValueType::Bool;
            op = current == u"&" ? Op::B_AND : current == u"|" ? Op::B_OR : Op::B_XOR;
            // "^" shares the precedence of "|", while "&" binds tighter: a | b & c is a | (b & c).
            precedence = current == u"&" ? Precedence::And : Precedence::Or;
        } else if (current == u"==" || current == u"!=") {
            // Equality compares values of the scalar types; containers and vars are refused.
            accepted = true;
            switch (left) {
            case ValueType::String: op = Op::S_EQ; break;
            case ValueType::Bool: op = Op::B_EQ; break;
            case ValueType::Int: op = Op::I_EQ; break;
            case ValueType::Float: op = Op::F_EQ; break;
            default: accepted = false; break;
            }
            negated = current == u"!=";
            precedence = Precedence::Equality;
        } else if (current == u"<" || current == u">" || current == u"<=" || current == u">=") {
            accepted = isInt || isFloat;
            // There are no opcodes for <= and >=, so they are the opposite comparison negated: a
            // >= b becomes B_NOT of a < b, and a <= b becomes B_NOT of a > b.
            const bool less = current == u"<" || current == u">=";
            op = less ? (isInt ? Op::I_LT : Op::F_LT) : (isInt ? Op::I_GT : Op::F_GT);
            negated = current == u"<=" || current == u">=";
            precedence = Precedence::Comparison;
        } else if (current == u"*" || current == u"/") {
            accepted = isInt || isFloat;
            op = current == u"*" ? (isInt ? Op::I_MUL : Op::F_MUL) : (isInt ? Op::I_DIV : Op::F_DIV);
            result = left;
            precedence = Precedence::MulDiv;
        } else if (current == u"+") {
            accepted = isInt || isFloat || left == ValueType::String;
            op = isInt ? Op::I_ADD : isFloat ? Op::F_ADD : Op::S_ADD;
            result = left;
            precedence = Precedence::AddSub;
        } else if (current == u"-") {
            accepted = isInt || isFloat;
            op = isInt ? Op::I_SUB : Op::F_SUB;
            result = left;
            precedence = Precedence::AddSub;
        } else {
            throw ScriptError("Unexpected token: " + Utf8(current));
        }
        // An operator of no higher precedence than the one on the left applies to the
        // whole expression built so far, not to this operand: leave it to the caller,
        // which checks the operand type it actually gets.
        if (pcd >= precedence) {
            return node;
        }
        if (!accepted) {
            throw ScriptError("Bad LHS type for operator: " + Utf8(current));
        }
        ++tp;
        AstNode::Ptr right = ParseExpression(precedence);
        // Operands are not converted implicitly: 1 + 2.0 is refused, and one side needs an "as".
        if (right->resultType != left) {
            throw ScriptError(std::string("Mismatched types to operator: ") + ValueTypeName(left) + " "
                + Utf8(current) + " " + ValueTypeName(right->resultType));
        }
        node = AstNode::Binary(result, op, std::move(node), std::move(right));
        if (negated) {
            node = AstNode::Unary(ValueType::Bool, Op::B_NOT, std::move(node));
        }
    }
}

// The children alternate between key and value: {a: 1, "b c": 2} gives "a", 1, "b c", 2. Keys may
// be bare words or quoted strings, and both become string literals. A comma must be followed by
// another pair.
AstNode::Ptr Parser::ParseObjectExpression()
{
    Expect(u"{");
    std::vector<AstNode::Ptr> children;
    if (!IsAt(u"}")) {
        for (;;) {
            const std::u16string& key = Current();
            std::u16string name;
            if (key.front() == u'"') {
                name = key.substr(1, key.size() - 2);
            } else if (BeginsWithLetter(key)) {
                name = key;
            } else {
                throw ScriptError("Expected property name.");
            }
            ++tp;
            Expect(u":");
            children.push_back(AstNode::String(std::move(name)));
            children.push_back(ParseExpression(Precedence::None));
            if (IsAt(u",")) {
                ++tp;
                continue;
            }
            break;
        }
    }
    Expect(u"}");
    return AstNode::WithChildren(ValueType::Object, Op::O_NEW, std::move(children));
}

// Elements become children in source order, and an empty list is allowed. After a comma another
// element must follow, so a trailing comma raises an error.
AstNode::Ptr Parser::ParseArrayExpression()
{
    Expect(u"[");
    std::vector<AstNode::Ptr> children;
    if (!IsAt(u"]")) {
        for (;;) {
            children.push_back(ParseExpression(Precedence::None));
            if (IsAt(u",")) {
                ++tp;
                continue;
            }
            break;
        }
    }
    Expect(u"]");
    return AstNode::WithChildren(ValueType::Array, Op::A_NEW, std::move(children));
}

// Child 0 is the function symbol and the arguments follow in order. Argument count and types are
// not compared with the function here.
AstNode::Ptr Parser::ParseCallExpression(AstNode::Ptr lhs)
{
    if (lhs->op != Op::AST_SYMBOL) {
        throw ScriptError("Can only (currently) invoke function symbols.");
    }
    Expect(u"(");
    std::vector<AstNode::Ptr> children{std::move(lhs)};
    if (!IsAt(u")")) {
        for (;;) {
            children.push_back(ParseExpression(Precedence::None));
            if (IsAt(u",")) {
                ++tp;
                continue;
            }
            break;
        }
    }
    Expect(u")");
    return AstNode::WithChildren(ValueType::Void, Op::CALL, std::move(children));
}

AstNode::Ptr Parser::ParseElementExpression(AstNode::Ptr lhs)
{
    Expect(u"[");
    // Grouping is below each infix operator, so the whole key up to "]" is taken, such as i + 1 in
    // a[i + 1].
    AstNode::Ptr key = ParseExpression(Precedence::Grouping);
    Expect(u"]");
    return AstNode::Binary(ValueType::Var, Op::AST_ELEMENT, std::move(lhs), std::move(key));
}

AstNode::Ptr Parser::ParseMemberExpression(AstNode::Ptr lhs)
{
    Expect(u".");
    // Only the first character is tested, so words like "if" work as member names too.
    if (!HasToken() || !BeginsWithLetter(token[tp])) {
        throw ScriptError("Expected an identifier");
    }
    std::u16string name = token[tp];
    ++tp;
    // The name is stored as a string literal, not looked up as a symbol. The result is a var, so
    // arithmetic on a member needs an "as" first.
    return AstNode::Binary(ValueType::Var, Op::AST_MEMBER, std::move(lhs), AstNode::String(std::move(name)));
}

} // namespace korvan::script
