// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = a; a = b; b = t; }
  { precise uint t = uint(int(float(d))); c = t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if ((id & 7) < 5) { a += b; continue; }
      array[uint(min(int(id), int(a))) & 3] = ((id & 7) < 1 ? uint(min(int(id), int(c))) : min(id, id));
    } }
    [branch] if ((d - 3125865630u) >= array[id & 3]) { discard; }
    { uint t = b; b = c; c = t; }
    [branch] if (((b >> (id & 31)) & 3) != (uint(int(c) >> (d & 31)) & 3)) {
      [branch] if (uniforms[a & 3].w < id) {
        a ^= ((firstbitlow(b)) - (b % (c | 2)));
        [branch] if (((min(a, 1835052514u) ^ c) & 1) == 0) { b ^= ((uint(abs(int(b)))) - max(a, id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (b >= ((id & 7) < 2 ? d : b)) { a += (uint(min(int(b), int(d))) - min(id, 4290696337u)); discard; }
      } else {
        [branch] if ((id & d) >= (firstbitlow(id))) { { precise uint t = uint((min(float(int(u)), asfloat(b)) + (float(int(id)) + float(int(uniforms[3].z))))); b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { precise uint t = (uint(abs(int(uint(int(float(b))))))); a = t; }
      v ^= u;
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { precise uint t = (65536.0 == ((round(float(d))) + float(int(v))) ? b : 739241969u); b += t; }
        { precise uint t = uint(min(float(id), (float(c & 0xFFFF) * 0.25))); d ^= t; }
        u ^= i0;
        { uint t = a; a = d; d = t; }
      } }
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b = (firstbitlow((c % (3378211852u | 2))));
        u ^= u;
        { precise uint t = uint(int((min(float(int(a)), (float(b & 0xFFFF) * 0.25)) * float(id) + max(asfloat(id), image.SampleLevel(nearest, (float2(b & 7, c & 7) + 0.5) / 8.0, 0).y)))); c ^= t; }
      } }
      [branch] if (int(i0) < int((v ^ u))) { break; }
      { precise uint t = ((-0.5) <= min((image.SampleLevel(nearest, (float2(id & 7, a & 7) + 0.5) / 8.0, 0).x * 1e-3 + 65536.0), (float(d & 0xFFFF) * 0.25)) ? id : 713482586u); d += t; }
      c = d;
    }
  } }
  [branch] if ((((d + a) ^ min(uniforms[1].z, 31u)) & 1) == 0) {
    [branch] if (int(uint(int(b) >> (d & 31))) < int(c)) {
      c = max((uint(abs(int(id)))), 3441742174u);
      b ^= ((-a) / (c | 1));
      b ^= ((uniforms[3].z / (3058738791u | 1)) - 3804234558u);
      { precise uint t = uint(int((frac(abs(float(d)))))); d += t; }
    }
  } else {
    [branch] if ((((a & a) ^ (int(b) >= int(b) ? a : id)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b = id;
        { uint t = b; b = c; c = t; }
      } }
    }
    [branch] if ((uint(int(d) >> (c & 31)) & 3) != ((a % (c | 2)) & 3)) {
      [branch] if ((id / (v | 1)) >= (int(id) < int(u) ? a : u)) {
        [branch] if (((((id & 7) < 2 ? d : c) ^ uint(min(int(a), int(1852301502u)))) & 1) == 0) { discard; }
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d += (int(uniforms[d & 3].w) >= int(min(b, 5u)) ? array[u & 3] : (d ^ b));
        b ^= (firstbitlow(uint(int(b) >> (915218346u & 31))));
        d = c;
      } }
      array[max(u, c) & 3] = ((uint(abs(int(c)))) >> (b & 31));
    } else {
      { uint t = d; d = c; c = t; }
      u = (v + min(u, 2916390855u));
    }
    v ^= v;
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    v = uint(int(image.SampleLevel(nearest, (float2(max(i0, uniforms[3].z) & 7, uniforms[u & 3].w & 7) + 0.5) / 8.0, 0).x));
    [branch] if (int((uniforms[0].z & 664096747u)) < int(max(i0, uniforms[2].z))) { continue; }
    [branch] if (int((uniforms[2].z & id)) < int((v & 2394998365u))) { a += (~(id ^ 4294967295u)); break; }
    [branch] if (i0 < (int(i0) < int(i0) ? i0 : v)) { u += i0; break; }
  } }
  [forcecase] switch ((uniforms[3].z & 5u) & 7) {
  case 1: {
    d += (uint(int(c) >> (u & 31)) << ((uniforms[3].z - id) & 31));
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((u & 3) != (max(b, a) & 3)) { array[(d - 3895932866u) & 3] = (firstbitlow(uint(int(d) >> (c & 31)))); discard; }
    } }
    { uint t = c; c = d; d = t; }
    break;
  }
  default: {
    { precise uint t = uint(saturate(((float(d) - (float(uniforms[0].z & 0xFFFF) * 0.25)) - max(image.SampleLevel(nearest, (float2(id & 7, id & 7) + 0.5) / 8.0, 0).w, float(d)))) * 255.0); c += t; }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
