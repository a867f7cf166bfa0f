cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [forcecase] switch ((firstbitlow(a)) & 7) {
      case 1: {
        d += ((a / (id | 1)) >> ((~b) & 31));
        { uint t = a; a = c; c = t; }
        break;
      }
      default: {
        b ^= min((a / (b | 1)), c);
        break;
      }
      case 0: {
        array[(b >> (a & 31)) & 3] = (uint(int(image.SampleLevel(nearest, (float2(c & 7, d & 7) + 0.5) / 8.0, 0).z)) >> (uint(min(int(u), int(a))) & 31));
        d += (c ^ 65535u);
        break;
      }
      case 3: {
        a += max((firstbitlow(a)), (v >= u ? c : id));
        u ^= ((u >= u ? i1 : i0) ^ 4294967280u);
        break;
      }
      case 6: {
        array[(~id) & 3] = (((b + c) & 3) != (d & 3) ? a : (a ^ id));
        break;
      }
      }
    } }
  } }
  c += u;
  { precise uint t = ((d - 5u) >> (255u & 31)); b ^= t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if ((u & 3) != ((v * v) & 3)) { continue; }
      b ^= (firstbitlow((a * a)));
    } }
    [branch] if ((id | d) < (c ^ id)) { { uint t = a; a = d; d = t; } break; }
    b ^= c;
  } }
  [branch] if (((v ^ uniforms[0].z) & 1) == 0) { a ^= u; discard; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uint(max(int(b), int(4294967280u))) & 3) != ((b >> (d & 31)) & 3)) {
    array[b & 3] = uint(int(min(u, 1089599171u)) >> (4264987816u & 31));
    [branch] if (b < array[d & 3]) { a += uint(min(int((d < c ? c : d)), int((b & 2278170059u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(c) < int(((b & 3) != (a & 3) ? a : id))) {
      b = (d % (texels.Load(int3(c & 7, v & 7, 0)).w | 2));
      d = (min(d, d) >> ((c ^ c) & 31));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((uint(int(a) >> (1010824782u & 31)) & 3) != (uniforms[1].z & 3)) { { precise uint t = (array[a & 3] | 2648490225u); a += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= uint(min(int(c), int((reversebits(c)))));
      } }
      [branch] if (((uint(abs(int(uniforms[2].z)))) & 3) != (uniforms[2].z & 3)) { c = uint(max(int(id), int(uniforms[d & 3].w))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      d += uint(max(int(max(u, d)), int(id)));
      v += ((reversebits(v)) - 1445565307u);
    }
    b ^= ((id >> (16u & 31)) * (d ^ 659392573u));
  }
  [branch] if ((uint(min(int(u), int(513438146u))) & 3) != ((countbits(u)) & 3)) { d = ((int(a) < int(id) ? a : c) & (c << (a & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((id & 7) < 1) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((min(b, a) ^ (id + 186929053u)) & 1) == 0) { a += uint(int((countbits(v))) >> ((id << (c & 31)) & 31)); continue; }
      d = id;
      { uint t = c; c = a; a = t; }
    } }
    { uint t = c; c = a; a = t; }
    [forcecase] switch ((reversebits(d)) & 7) {
    case 4: {
      b ^= uint(min(int(((a & 3) != (id & 3) ? id : d)), int(4294967295u)));
      break;
    }
    case 2: {
      { precise uint t = (countbits((d - a))); a = t; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = uint(max(int((id + b)), int((d + 1621313502u)))); c ^= t; }
        c ^= min((c | c), uniforms[a & 3].w);
      } }
      break;
    }
    case 3:
    case 0: {
      d ^= v;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((((int(c) >= int(u) ? c : b) ^ typed[b & 63]) & 1) == 0) { c += (typed[id & 63] - c); continue; }
        [branch] if ((id & 7) < 2) { d += (-array[id & 3]); continue; }
        { precise uint t = uint(max(int(c), int(1166158436u))); d = t; }
        [branch] if (int(max(v, i0)) >= int(uniforms[u & 3].w)) { d ^= uint(max(int((id * 65u)), int(id))); continue; }
      } }
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = uint(3.25); b = t; }
        array[(a % (a | 2)) & 3] = ((c + i0) / (((d & 3) != (c & 3) ? v : d) | 1));
        [branch] if ((id & 7) < 1) { break; }
      } }
      [branch] if ((id ^ b) < uint(min(int(a), int(4294967295u)))) {
        b = (c + max(v, id));
      } else {
        { precise uint t = ((((u ^ a) & 1) == 0 ? a : u) - 536271185u); c += t; }
        b ^= ((d % (1360660764u | 2)) % (0u | 2));
      }
      break;
    }
    }
    [branch] if (((d + id) & 3) != (texels.Load(int3(d & 7, id & 7, 0)).w & 3)) {
      [branch] if (int(uniforms[0].z) >= int(u)) {
        c ^= uint(max(int(array[id & 3]), int((c + id))));
        b += (array[c & 3] * b);
        u ^= u;
        c ^= ((c < a ? id : a) / (d | 1));
      }
      c = a;
      { precise uint t = ((id / (240675397u | 1)) / (830496328u | 1)); a += t; }
      [forcecase] switch (max(v, uniforms[0].z) & 7) {
      case 6: {
        c ^= (texels.Load(int3(id & 7, uniforms[1].z & 7, 0)).z - (id << (255u & 31)));
        break;
      }
      case 7: {
        [branch] if ((c << (a & 31)) < (a - 2494785297u)) { { precise uint t = source[id % 42].y; a ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        { precise uint t = array[uint(int(a) >> (v & 31)) & 3]; d ^= t; }
        break;
      }
      default: {
        { uint t = d; d = a; a = t; }
        d ^= (uint(max(int(c), int(31817405u))) << ((a % (c | 2)) & 31));
        break;
      }
      case 2: {
        { precise uint t = id; b = t; }
        [branch] if ((int(id) < int(d) ? v : b) >= max(c, b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
  } else {
    a ^= v;
    [forcecase] switch (u & 7) {
    case 0: {
      u += (countbits((uniforms[1].z | uniforms[2].z)));
      a ^= uniforms[((u & 3) != (b & 3) ? a : c) & 3].w;
      break;
    }
    case 3: {
      c += ((firstbithigh(b)) + uint(max(int(d), int(2124317835u))));
      break;
    }
    default: {
      a += a;
      [branch] if ((((u + a) ^ (firstbitlow(b))) & 1) == 0) {
        d ^= id;
        { uint t = b; b = d; d = t; }
        array[(a | b) & 3] = uint(int(uint(min(int(c), int(783839231u)))) >> (0u & 31));
      } else {
        b = (uniforms[id & 3].w / (min(b, v) | 1));
        array[max(a, id) & 3] = id;
        v ^= uniforms[v & 3].w;
        v = raw.Load(((uniforms[3].z ^ 589576799u) & 63) * 4);
      }
      break;
    }
    }
    d ^= array[(id / (c | 1)) & 3];
    [forcecase] switch (typed[d & 63] & 7) {
    case 3: {
      [branch] if ((b | c) >= source[v % 42].y) {
        { precise uint t = (firstbithigh((d | b))); b += t; }
        c = ((b + 1280336713u) + (d * b));
      } else {
        { precise uint t = (b % (uniforms[a & 3].w | 2)); a += t; }
      }
      { precise uint t = a; a = t; }
      break;
    }
    case 6:
    case 5: {
      [forcecase] switch ((~a) & 7) {
      case 6:
      case 2:
      default: {
        d = uint(min(int((firstbitlow(c))), int(1162722298u)));
        break;
      }
      }
      [branch] if ((a % (3411088066u | 2)) < (d / (u | 1))) {
        c ^= ((v ^ c) / (uint(int(image.SampleLevel(nearest, (float2(u & 7, d & 7) + 0.5) / 8.0, 0).y)) | 1));
      } else {
        { precise uint t = ((a >> (3062097879u & 31)) & 74438607u); c += t; }
      }
      break;
    }
    case 1: {
      [branch] if ((uint(min(int(uniforms[1].z), int(65535u))) & 3) != (v & 3)) { array[(c + id) & 3] = array[min(id, v) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 0: {
      { precise uint t = uint(max(int(min(v, 16777215u)), int(uint((float(id & 0xFFFF) * 0.25))))); a ^= t; }
      array[b & 3] = ((d / (1890946012u | 1)) >> ((d + b) & 31));
      break;
    }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (((v * u) & 3) != ((v << (u & 31)) & 3)) { continue; }
    [branch] if (u >= max(v, i0)) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        c = uint(int(a) >> (2274534594u & 31));
        { uint t = c; c = a; a = t; }
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((i0 - uniforms[3].z) < (u * i0)) { break; }
        b = ((id & 7) < 1 ? ((a & 3) != (id & 3) ? id : d) : b);
        { uint t = b; b = a; a = t; }
        d = b;
      } }
    } else {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        d = source[a % 42].y;
        [branch] if (((i1 + 1624127039u) & 3) != ((i0 & i0) & 3)) { d = max((c - 3521914766u), (firstbithigh(id))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += id;
        [branch] if (((uniforms[0].z ^ uniforms[3].z) & 1) == 0) { { precise uint t = ((uint(abs(int(c)))) / (201704898u | 1)); d = t; } continue; }
      } }
      [branch] if (int(d) < int(array[v & 3])) { d += (countbits((a % (uniforms[3].z | 2)))); break; }
    }
    { precise uint t = d; d = t; }
    [forcecase] switch ((~u) & 7) {
    case 6: {
      { uint t = d; d = a; a = t; }
      c ^= uint(int(c) >> ((c - c) & 31));
      break;
    }
    case 2: {
      u += (uint(max(int(uniforms[3].z), int(2811495050u))) * raw.Load((v & 63) * 4));
      c = ((b << (4294967295u & 31)) >> (d & 31));
      break;
    }
    default:
    case 3: {
      [branch] if ((b >> (a & 31)) < (uniforms[3].z + id)) {
        a ^= uint(min(int(d), int(2u)));
        [branch] if (int((b << (1247330522u & 31))) < int((id - id))) { break; }
        a = (firstbithigh(uint(int(c) >> (1449899287u & 31))));
      } else {
        b ^= (uint(min(int(a), int(b))) * (d / (c | 1)));
        b += max(max(b, 1469413207u), (d ^ b));
        c ^= d;
        c += (uint(max(int(d), int(c))) | (reversebits(id)));
      }
      [branch] if (((a * c) & 3) != ((u / (c | 1)) & 3)) { u ^= (int(texels.Load(int3(v & 7, u & 7, 0)).x) >= int(uniforms[uniforms[0].z & 3].w) ? uint(max(int(i0), int(35030424u))) : uniforms[i0 & 3].w); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
  } }
  { precise uint t = b; c += t; }
  a = id;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
