cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += uint(int(u) >> ((v ^ v) & 31));
  d = (~max(a, 3168559070u));
  { uint t = b; b = a; a = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((uniforms[2].z - 2409756678u)) >= int((firstbithigh(u)))) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a = ((int(d) < int(id) ? d : c) ^ 766526088u);
        [branch] if ((a >> (a & 31)) >= b) { array[min(a, b) & 3] = b; discard; }
        array[(i1 / (id | 1)) & 3] = (uint(int(id) >> (id & 31)) | (a & 2924529398u));
        v += i0;
      } }
      [branch] if (int(min(d, id)) < int(uniforms[d & 3].w)) { d ^= array[(int(u) >= int(b) ? v : v) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c ^= (uint(int(image.SampleLevel(nearest, (float2(a & 7, a & 7) + 0.5) / 8.0, 0).z)) >> ((d / (c | 1)) & 31));
        array[(uniforms[2].z & a) & 3] = uint(int(image.SampleLevel(nearest, (float2(uint(min(int(i1), int(7u))) & 7, id & 7) + 0.5) / 8.0, 0).z));
        { uint t = d; d = c; c = t; }
        u = uint(int(image.SampleLevel(nearest, (float2(uint(min(int(i0), int(5u))) & 7, texels.Load(int3(i1 & 7, v & 7, 0)).w & 7) + 0.5) / 8.0, 0).w));
      } }
      c = (b | (b << (id & 31)));
      c = b;
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { uint t = d; d = c; c = t; }
      a += uniforms[b & 3].w;
      b = uint(int((d < id ? b : b)) >> (64u & 31));
      [forcecase] switch ((i1 ^ i0) & 7) {
      case 6: {
        [branch] if (int(uniforms[u & 3].w) < int((((u ^ uniforms[3].z) & 1) == 0 ? u : uniforms[3].z))) { discard; }
        break;
      }
      default: {
        v ^= i0;
        break;
      }
      case 4: {
        v += (i1 * 2126704661u);
        v = ((uniforms[0].z << (3896723329u & 31)) % (uint(int(uniforms[1].z) >> (u & 31)) | 2));
        break;
      }
      }
    } }
    { uint t = c; c = b; b = t; }
  } }
  u ^= ((uniforms[2].z >> (uniforms[3].z & 31)) - 2777944658u);
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((id % (id | 2))) >= int((id + 7u))) {
      b = (uniforms[d & 3].w - 3718405525u);
      [branch] if (uint(int(image.SampleLevel(nearest, (float2(c & 7, id & 7) + 0.5) / 8.0, 0).y)) < id) {
        [branch] if (((uniforms[u & 3].w ^ (v % (i0 | 2))) & 1) == 0) { d ^= ((a | 64u) | uint(int(a) >> (d & 31))); continue; }
        a ^= (b - id);
        d += (array[i0 & 3] & (a - uniforms[2].z));
        [branch] if ((reversebits(b)) < (c >= c ? b : a)) { c ^= id; break; }
      } else {
        u += uint(min(int(i0), int(2640603788u)));
        array[c & 3] = (reversebits((c - 641u)));
        [branch] if (array[c & 3] >= (b | d)) { d = (uint(abs(int((a | 1732032236u))))); break; }
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a ^= b;
      } }
      [branch] if (uniforms[c & 3].w < (-d)) { u = min(texels.Load(int3(u & 7, v & 7, 0)).z, (v - i0)); continue; }
    } else {
      { uint t = d; d = c; c = t; }
      [branch] if (uint(int(c) >> (5u & 31)) >= (-d)) {
        [branch] if (u < uint(min(int(uniforms[1].z), int(id)))) { continue; }
        a = uint(min(int((reversebits(d))), int(texels.Load(int3(c & 7, b & 7, 0)).z)));
      } else {
        a = ((b + a) << ((a & uniforms[2].z) & 31));
        v ^= uniforms[2].z;
        [branch] if ((((uint(abs(int(i0)))) ^ uint(max(int(i0), int(1766779298u)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      b ^= ((~a) * 255u);
      [branch] if (((uniforms[1].z ^ (u | 255u)) & 1) == 0) { continue; }
    }
    [branch] if (int(max(id, 4294967280u)) < int(texels.Load(int3(d & 7, b & 7, 0)).y)) { continue; }
    [branch] if ((u & 3) != ((u | 2607061543u) & 3)) {
      [branch] if (int(uniforms[d & 3].w) >= int(a)) {
        b ^= ((~b) ^ 1159672969u);
        c ^= a;
        v ^= texels.Load(int3((uniforms[0].z + 4134286761u) & 7, uint(int(u) >> (v & 31)) & 7, 0)).x;
      } else {
        a ^= ((a & 3) != (b & 3) ? (b & b) : (c >> (u & 31)));
        [branch] if (int((id * id)) < int(array[d & 3])) { break; }
        c ^= ((uint(abs(int(c)))) ^ 2120206510u);
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { uint t = a; a = d; d = t; }
      } }
      v += (i0 % (625553819u | 2));
      [branch] if (int((v + i0)) < int(((uniforms[1].z & 3) != (u & 3) ? u : uniforms[3].z))) {
        c = (firstbithigh(d));
        d = uint(min(int(id), int((id >> (209469147u & 31)))));
      } else {
        [branch] if (int(((a & 3) != (c & 3) ? a : id)) >= int((id & 255u))) { discard; }
      }
    } else {
      [branch] if (int(uniforms[3].z) >= int(i0)) { continue; }
      [branch] if (int((uniforms[3].z | 4241837869u)) < int((i0 * 2404771964u))) { break; }
      [branch] if (((u ^ u) & 3) != (u & 3)) { continue; }
      [branch] if (int((c | b)) >= int((b * 31u))) { break; }
    }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if ((id & 3) != (uint(max(int(c), int(v))) & 3)) {
        [branch] if (((c << (4294967295u & 31)) & 3) != ((-id) & 3)) { d = min(b, 5u); continue; }
      }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
