#L+ #V- #T 30 #OPT::Dotazy::Rezim = 'strict' #F Feature + #B+ #I- #S- SELECT ID FROM A; SET PASSWORDS; SELECT ID FROM B;
