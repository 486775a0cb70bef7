program App;
{ a 'comment' block
  over two lines }
// 'line comment'
const
  Hello = 'Hello, world';
  Quote = 'It''s here';
  Codes = 'Line'#13#10'Two';
  Joined = 'Joined ' + 'across';
begin
  WriteLn(Hello, '|', Quote, '|', Codes, '|', Joined);
end.
