# Plain reading: normal, automatic and fast reading, pages with their own
# voices, and the next chapter opening a new root chapter with its splash.
@novel 3782 title=测试之书 lead=1
@role 1 林默 lead
@role 2 苏晚
@line 0 start=c1

=== r1 第一卷 雨夜
== c1 开端
雨下得很大。 #first
窗外的灯一盏一盏地灭了，只剩下街角那一盏还亮着光。 #long
@voice voice/page1.wav voice/page2.wav
苏晚：第一页。{split}第二页。 #pages
最后一句。 #last
@next c2

=== r2 第二卷 天晴
== c2 新的一天 session
天晴了。 #sunny
又是一天。 #again
@ending all title=终 intro=完。
