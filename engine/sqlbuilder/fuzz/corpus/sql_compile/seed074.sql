/* block comment */ SELECT a -- line comment
FROM t // another line comment
WHERE b = 1 /* inside */ AND c = 2