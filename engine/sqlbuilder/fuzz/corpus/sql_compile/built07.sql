SELECT - Obvod * 2 + 3 / (Vyska - 1) || 'x', -(a + b) * c, a - b - c, a / b * c FROM T
