#pragma once

#include "script/AstNode.h"
#include "script/Scope.h"
#include "script/ValueType.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::script {

// Cuts script source into tokens and parses them into a typed syntax tree,
// declaring every variable, constant, function and import in `scope` as it goes.
class Parser {
public:
    enum class Precedence : int32_t {
        None = 0,
        Grouping = 1,
        Assignment = 2,
        Or = 3,
        And = 4,
        Equality = 5,
        Comparison = 6,
        AddSub = 7,
        MulDiv = 8,
        Prefix = 9,
    };

    // Statements and expressions nested deeper than this are refused.
    static constexpr int MAX_NESTING = 256;

    std::vector<std::u16string> token;
    size_t tp = 0;
    std::shared_ptr<Scope> scope = std::make_shared<Scope>();

    static std::vector<std::u16string> Tokenize(std::u16string_view statement);
    // Source given as UTF-8.
    static std::vector<std::u16string> Tokenize(std::string_view statement);
    void TokenizeSource(std::string_view source);

    void Expect(std::u16string_view expectedToken);
    AstNode::Ptr ParseStatementList();
    AstNode::Ptr ParseStatement();
    AstNode::Ptr ParseBlockStatement();
    AstNode::Ptr ParseIfStatement();
    AstNode::Ptr ParseForStatement();
    void ParseFunctionStatement(int returnTypeIdx);
    void ParseImportStatement();
    AstNode::Ptr ParseExpression(Precedence pcd);
    AstNode::Ptr ParseObjectExpression();
    AstNode::Ptr ParseArrayExpression();
    AstNode::Ptr ParseCallExpression(AstNode::Ptr lhs);
    AstNode::Ptr ParseElementExpression(AstNode::Ptr lhs);
    AstNode::Ptr ParseMemberExpression(AstNode::Ptr lhs);
    // Parses JsonParse(...) or JsonStringify(...) when the current token names one.
    bool TryParseIntrinsic(AstNode::Ptr& node);
    // The current token's index among the type words ("void" .. "var"), or -1.
    int TryParseType() const;
    int ParseType();

private:
    int nesting = 0;

    bool HasToken() const { return tp < token.size(); }
    bool IsAt(std::u16string_view text) const { return tp < token.size() && token[tp] == text; }
    // The current token; raises "unexpected end of file" when none is left.
    const std::u16string& Current() const;
    AstNode::Ptr ParsePrimary();
};

} // namespace korvan::script
