# Keeping the reader's place: the synchronised position, save slots and a
# slot that needs a rewarded advertisement.
@novel 3782 title=存档之书 lead=1
@role 1 林默 lead
@slots free=3 max=4
@rewards slot=ad
@line 0 start=c1

=== r1 第一卷 雨
== c1 雨夜
@bg white
@music bgm/rain.wav
@weather rain
第一句。 #one
@bg black
第二句。 #two
@bg follow
@music follow
@weather follow
第三句。 #three
第四句。 #four
第五句。 #five
第六句。 #six
第七句。 #seven
@ending all title=终 intro=完。
